# Sourced by the set-up scripts: each step says what it does before it
# starts, and a failure names the step and its cause.

# step TEXT: announces the next step.
step() {
  printf '==> %s\n' "$*"
}

# fail STEP CAUSE: stops the script, naming the step that failed and why.
fail() {
  printf '%s: %s\n' "$1" "$2" >&2
  exit 1
}
