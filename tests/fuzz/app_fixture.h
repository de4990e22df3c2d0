#pragma once
// The root view and the controller for the targets that feed it outside
// input: one of each per process, with the start screen passed and no
// signed-in user, so nothing goes to the network.

#include "fuzz_support.h"

#include "main.h"
#include "my_app.h"
#include "tavrel.h"

#include <QPointer>

namespace fuzz {

inline MyApp &rootView()
{
    ensureApplication();
    static QPointer<MyApp> app;
    if (!app)
        app = new MyApp;
    if (!::tavrel) {
        ::tavrel = new Tavrel(nullptr, QStringLiteral("http://127.0.0.1:9"));
        // Answers "signed in?" without asking the backend: no token, so no.
        ::tavrel->twofactorEnabled = QStringLiteral("yes");
    }
    splashNavigationDone().complete();
    return *app;
}

} // namespace fuzz
