#pragma once
// The one app-wide controller: session, cached profile and product state, the
// persisted entry, and one asynchronous operation per backend call.
//
// How an operation is written (in its area's tavrel_<area>.cpp):
//
//   QCoro::Task<bool> Tavrel::closeTicket(QString ticketId, QString note)
//   {
//       const WriteScope writing = _writing();          // a write: closing the window waits for it
//       const Session session = co_await _session(Access::write); // the session check
//       if (session == Session::signedOut)
//           co_return false;                            // no request, no error field touched
//       lastError.reset();                              // cleared once the check has passed
//       if (session == Session::failed)
//           co_return false;                            // check failed: like a transport failure
//       const api::Form form{{"note", note}};           // never a braced list inside co_await (GCC 12)
//       const api::ApiReply reply = co_await request(api::Verb::Post,
//           "tickets/" + api::seg(ticketId) + "/close", form);
//       if (!reply.success()) {
//           lastError = reply.message;                  // none on transport failure / not JSON
//           co_return false;
//       }
//       tickets = int(reply.data.value("count", 0));    // reply.data is an ordered_json
//       save();                                         // not awaited
//       co_return true;
//   }
//
// Ids always go into paths through api::seg() (an id beginning with "." sends nothing and fails).
// Query: const api::Form query{{"page", "2"}}; co_await request(verb, path, {}, query).
// Lists and maps: api::Form().addList("names", list).addMap("environment", entries).
// Without the bearer header: request(verb, path, form, {}, false).

#include "api/form.h"
#include "api/reply.h"
#include "maintenance_aware_client.h"
#include "models/dashboard_cards.h"
#include "models/product.h"
#include "models/product_status.h"
#include "models/product_type.h"
#include "wait_list.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QObjectBindableProperty>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class Auth;
class QNetworkAccessManager;
class QWidget;

namespace platform {
class SerialQueue;
}

// ---- Result types of the operations (add yours here) ----
// The outcome of a Google or Discord sign-in. Compare values only.
enum class AuthResult { success, failure, needsRegistration };
// ---- end of result types ----

class Tavrel : public QObject {
    Q_OBJECT
public:
    // http: the platform's HTTP client (nullptr: a new one without cookies and
    // with same-origin redirects). baseUrl: the backend's base URL ending in
    // "/api/" (empty: the build setting). Tests pass the fake backend's.
    explicit Tavrel(QNetworkAccessManager *http = nullptr, QString baseUrl = QString(), QObject *parent = nullptr);
    ~Tavrel() override;

    // Reads the persisted entry and the access token; a fresh controller when
    // the entry is absent or can't be read. The caller owns the result.
    static QCoro::Task<Tavrel *> load(QString baseUrl = QString());
    // A controller filled from the entry's text; nullptr when it can't be read.
    static Tavrel *fromJson(const QString &text, QString baseUrl = QString());
    // The 31 persisted values, in their order.
    QString toJson() const;
    nlohmann::ordered_json toJsonObject() const;
    // Writes the entry and the token, as they are when the stores are ready.
    // Writes never overtake each other.
    QCoro::Task<void> save();
    // Runs the events until every queued write has finished, at most
    // timeoutMs; true when none is left. For the end of the process, when no
    // coroutine is left to finish them (never from inside a coroutine).
    bool finishPendingSaves(int timeoutMs);
    bool savesPending() const;
    // Back to signed out; clears the stores and saves the reset state.
    QCoro::Task<void> reset();

    bool isStaff() const;
    QString avatarDisplayUrl() const;
    QList<DashboardInfo> dashboardGridItems() const;
    bool shouldSuppressPushDialog() const;
    void suppressNextPushDialog();
    void openMenu(QWidget *context);
    void closeMenu(QWidget *context);
    static QString _bustImageCache(const std::optional<QString> &address);
    // Sets biometricsAvailable from the two queries of auth (the global one
    // when nullptr).
    QCoro::Task<void> getBiometricStatus(Auth *localAuth = nullptr);

    // ---- The session check ----
    // True / false, or none when the check could not be completed.
    QCoro::Task<std::optional<bool>> isLoggedIn();
    QCoro::Task<std::optional<bool>> validateAccessToken(QString token);

    enum class Session { signedIn, signedOut, failed };
    // What the guarded operation does: a read is refused once the window is
    // closing, a write goes on.
    enum class Access { read, write };
    // isLoggedIn as the guard of an operation sees it.
    QCoro::Task<Session> _session(Access access = Access::read);

    // ---- Closing the window ----
    // A write under way, counted from before its session check until the
    // operation has ended, so closing the window can wait for it. Taken as a
    // local of the operation, before its first co_await.
    class WriteScope {
    public:
        explicit WriteScope(Tavrel *owner);
        WriteScope(WriteScope &&other) noexcept;
        WriteScope &operator=(WriteScope &&) = delete;
        WriteScope(const WriteScope &) = delete;
        ~WriteScope();

    private:
        QPointer<Tavrel> m_owner;
    };
    [[nodiscard]] WriteScope _writing() { return WriteScope(this); }
    // From the window's close on: a read asked for (the session check of
    // isLoggedIn included) fails at once without a request, and no
    // maintenance alert is shown (one that is up closes). Writes still go
    // out: only an action the user started before can ask for one now.
    void beginClosing();
    // A later start called the close off: the window is back and reads go
    // out again.
    void endClosing();
    int writesRunning() const { return m_writesRunning; }

    // ---- The request template ----
    // base URL + path; form: the body (none when empty); query: added as the
    // URL's query (a blank as "+"); withAuth: the bearer header with accessToken.
    // owner (when given): the request is dropped once it goes away.
    QCoro::Task<api::ApiReply> request(api::Verb verb, QString path, api::Form form = {}, api::Form query = {},
                                       bool withAuth = true, std::optional<QPointer<QObject>> owner = std::nullopt);
    // The same with the bearer header of the given token.
    QCoro::Task<api::ApiReply> requestWithToken(api::Verb verb, QString path, QString token, api::Form form = {},
                                                api::Form query = {});
    // A multipart request (text and file parts; files streamed from disk).
    // A file that can't be opened gives a transport failure without a request.
    QCoro::Task<api::ApiReply> requestMultipart(api::Verb verb, QString path, std::vector<api::MultipartPart> parts,
                                                api::Form query = {});
    // The full address of a path (and query).
    QUrl endpoint(const QString &path, const api::Form &query = {}) const;

    // ---- Guarded requests: the session check, then one request ----
    // What an operation does with lastError: leaves it alone; or clears it
    // once the check has passed (also when the check failed) and on a failed
    // reply leaves there the reply's message (message) or its first field
    // error, else the message (errorText).
    enum class LastError { untouched, message, errorText };
    // The reply; none when the check didn't pass (no request then). A failed
    // reply is handed back as it is: lastError is the caller's.
    // owner (when given): nothing is sent once it went away, and a request
    // under way is dropped then (a failure without a reply).
    QCoro::Task<std::optional<api::ApiReply>> _guardedRequest(api::Verb verb, QString path, api::Form form = {},
                                                              api::Form query = {},
                                                              LastError rule = LastError::untouched,
                                                              std::optional<QPointer<QObject>> owner = std::nullopt);
    // What a success's message may be. A message there but of another kind
    // than text breaks the reply of a read that reports the reply's text;
    // textOnly: of every read (the game-server and root-server areas).
    enum class Message { anyKind, textOnly };
    // The data of a success (null when the reply has none); none otherwise,
    // with lastError set by rule on a failed reply.
    QCoro::Task<std::optional<nlohmann::ordered_json>> _guardedRead(api::Verb verb, QString path,
                                                                    api::Form form = {}, api::Form query = {},
                                                                    LastError rule = LastError::untouched,
                                                                    std::optional<QPointer<QObject>> owner = std::nullopt);
    // The same with the message rule of the read's area.
    QCoro::Task<std::optional<nlohmann::ordered_json>> _guardedRead(Message message, api::Verb verb, QString path,
                                                                    api::Form form = {}, api::Form query = {},
                                                                    LastError rule = LastError::untouched,
                                                                    std::optional<QPointer<QObject>> owner = {});
    // True on success; lastError by rule.
    QCoro::Task<bool> _guardedWrite(api::Verb verb, QString path, api::Form form = {},
                                    LastError rule = LastError::message);
    // lastError of a failed reply, by rule.
    void _noteFailure(const api::ApiReply &reply, LastError rule);
    QString baseUrl() const { return m_baseUrl; }

    // ======================================================================
    // Operations, one section per file. Each helper adds declarations only
    // inside its own section.
    // ======================================================================

    // ---- Sign-in and registration: tavrel_auth.cpp ----
    // None of these but logout runs the session check or sends the bearer
    // header. Failures leave their text in authError; registration and
    // password reset tell theirs in their own dialogs.
    QCoro::Task<bool> login(QString identifier, QString password, QString deviceToken);
    QCoro::Task<bool> twofactorLogin(QString code);
    // ("register" is a keyword.) True only when a token was stored.
    QCoro::Task<bool> registerUser(QString firstname, QString lastname, QString email, QString password,
                                   QString passwordConfirmation, QString deviceToken, bool termsAccepted,
                                   QString loginUsername);
    QCoro::Task<bool> resetpassword(QString email);
    QCoro::Task<AuthResult> googleSignIn(QString idToken, QString googleEmail, QString deviceToken,
                                         bool confirmRegistration = false, QString firstname = QString(),
                                         QString lastname = QString(), bool termsAccepted = false);
    QCoro::Task<AuthResult> discordSignIn(QString code, QString codeVerifier, QString deviceToken,
                                          bool confirmRegistration = false, QString firstname = QString(),
                                          QString lastname = QString(), bool termsAccepted = false);
    // The reply of a provider sign-in; email: the one the caller knows, if any.
    AuthResult _handleProviderAuthResponse(const api::ApiReply &reply, const std::optional<QString> &email);
    // Tells the backend only; the caller resets whatever the result.
    QCoro::Task<bool> logout(QString token);
    // ---- end tavrel_auth.cpp ----

    // ---- Profile, security and billing: tavrel_account.cpp ----
    // (getProfileData and getAffiliateData are declared here already: main
    // pre-loads them.)
    QCoro::Task<bool> getProfileData();
    QCoro::Task<bool> getAffiliateData();
    // A profile reply was read whole during the current sign-in session, so
    // the profile fields hold the account's values.
    bool profileRead() const;
    // salutation in display form ("Herr", "Frau", ...); avatar: a data address
    // or bare Base64, uploaded first when given.
    QCoro::Task<bool> changeProfileData(QString salutation, QString company, QString firstname, QString lastname,
                                        QString country, QString city, QString houseNumber, QString street,
                                        QString postalCode, QString telephone, QString birthdate,
                                        std::optional<QString> avatar = std::nullopt);
    QCoro::Task<bool> uploadAvatar(QString image);
    QCoro::Task<bool> setLoginUsername(QString loginUsername);
    // E-mail change and verification mail; failures leave lastError.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getEmailChangeStatus();
    QCoro::Task<bool> startEmailChange(QString newEmail);
    QCoro::Task<std::optional<nlohmann::ordered_json>> confirmEmailChangeCode(QString code);
    QCoro::Task<bool> cancelEmailChange();
    // true: already verified; false: a mail was sent; none: failed.
    QCoro::Task<std::optional<bool>> resendVerificationEmail();
    // Web and app sessions (no error field).
    QCoro::Task<std::optional<nlohmann::ordered_json>> getSecuritySessions();
    QCoro::Task<bool> revokeSession(QString sessionId);
    QCoro::Task<bool> revokeAllSessions();
    QCoro::Task<bool> revokeAppSession(QString appSessionId);
    QCoro::Task<bool> revokeOtherAppSessions();
    QCoro::Task<bool> changeAffiliateData(QString slug);
    // data.transactions (a list).
    QCoro::Task<std::optional<nlohmann::ordered_json>> getTransactions();
    // The payment page's address; failures leave orderError / emailUnverified.
    QCoro::Task<std::optional<QString>> topUp(QString amount, QString method, bool withdrawalConsent);
    // The new balance as a text.
    QCoro::Task<std::optional<QString>> redeemVoucher(QString code);
    // ---- end tavrel_account.cpp ----

    // ---- Products and orders: tavrel_products.cpp ----
    // (getProducts is declared here already: main pre-loads it.)
    QCoro::Task<void> getProducts();
    // Loads one product into the current-product fields.
    QCoro::Task<bool> getProductData(QString productId, QString typeName);
    QCoro::Task<bool> renewService(QString productId, QString typeName, int days);
    // Package catalogues (data objects); failures leave orderError.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerPackages();
    QCoro::Task<std::optional<nlohmann::ordered_json>> getKvmPackages();
    QCoro::Task<std::optional<nlohmann::ordered_json>> getPaperlessPackages();
    // Orders: the new product's id (the map of id, custom_domain and
    // custom_domain_error for paperless); none on failure, with orderError,
    // emailUnverified and duplicateOrder telling why.
    QCoro::Task<std::optional<QString>> orderGameServer(QString packageId, QString name,
                                                        std::vector<std::pair<QString, QString>> environment,
                                                        QString voucherCode, bool withdrawalConsent);
    QCoro::Task<std::optional<QString>> orderKvm(QString packageId, QString hostsystem, QString os,
                                                 std::optional<QString> password, QString voucherCode,
                                                 bool withdrawalConsent);
    QCoro::Task<std::optional<nlohmann::ordered_json>> orderPaperless(QString packageId, QString subdomain,
                                                                      std::optional<QString> customDomain,
                                                                      bool acceptSurcharge, QString voucherCode,
                                                                      bool withdrawalConsent);
    // ---- end tavrel_products.cpp ----

    // ---- Game servers: tavrel_gameserver.cpp ----
    // Server ids are the product id texts. Reads give none on any failure and
    // touch no error field; writes give false and leave the reply's message in
    // lastError (none after a transport failure). Lists and maps are the
    // server's JSON, handed over unchanged.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerConsole(QString serverId); // object
    // No error field at all: the screens show a fixed text.
    QCoro::Task<bool> gameServerPower(QString serverId, QString action);
    QCoro::Task<bool> acceptGameServerEula(QString serverId);
    QCoro::Task<bool> updateGameServerDisplayName(QString serverId, QString displayName);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerBackups(QString serverId); // list
    QCoro::Task<bool> createGameServerBackup(QString serverId);
    QCoro::Task<bool> restoreGameServerBackup(QString serverId, QString backupId);
    QCoro::Task<bool> deleteGameServerBackup(QString serverId, QString backupId);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerFiles(QString serverId, QString directory); // list
    // The one read that reports a refusal in lastError. owner (when given):
    // the read is dropped once it goes away (a screen that was left).
    QCoro::Task<std::optional<QString>> getGameServerFileContent(QString serverId, QString filePath,
                                                                 std::optional<QPointer<QObject>> owner = std::nullopt);
    QCoro::Task<bool> writeGameServerFile(QString serverId, QString filePath, QString contents);
    QCoro::Task<bool> createGameServerDirectory(QString serverId, QString directory, QString name);
    QCoro::Task<bool> renameGameServerFile(QString serverId, QString filePath, QString newName);
    QCoro::Task<bool> decompressGameServerFile(QString serverId, QString directory, QString archiveName);
    QCoro::Task<bool> deleteGameServerFile(QString serverId, QString filePath);
    QCoro::Task<bool> bulkDeleteGameServerFiles(QString serverId, QString directory, QStringList names);
    QCoro::Task<bool> compressGameServerFiles(QString serverId, QString directory, QStringList names);
    // Streams the local file; one that can't be opened fails without an upload request.
    QCoro::Task<bool> uploadGameServerFile(QString serverId, QString directory, QString localPath, QString fileName);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerAllocations(QString serverId); // list
    QCoro::Task<bool> assignGameServerAllocation(QString serverId);
    QCoro::Task<bool> setPrimaryGameServerAllocation(QString serverId, qint64 allocationId);
    QCoro::Task<bool> deleteGameServerAllocation(QString serverId, qint64 allocationId);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerSchedules(QString serverId); // list
    QCoro::Task<bool> createGameServerSchedule(QString serverId, QString name, QString minute, QString hour,
                                               QString dayOfMonth, QString month, QString dayOfWeek);
    QCoro::Task<bool> updateGameServerSchedule(QString serverId, qint64 scheduleId, QString name, QString minute,
                                               QString hour, QString dayOfMonth, QString month, QString dayOfWeek,
                                               bool active);
    QCoro::Task<bool> deleteGameServerSchedule(QString serverId, qint64 scheduleId);
    QCoro::Task<bool> createGameServerScheduleTask(QString serverId, qint64 scheduleId, QString action,
                                                   QString payload, qint64 timeOffset);
    QCoro::Task<bool> deleteGameServerScheduleTask(QString serverId, qint64 scheduleId, qint64 taskId);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getGameServerReinstallOptions(QString serverId); // object
    // environment[KEY] per entry, in the given order.
    QCoro::Task<bool> reinstallGameServer(QString serverId, api::Form::Entries environment);
    // ---- end tavrel_gameserver.cpp ----

    // ---- Root servers: tavrel_kvm.cpp ----
    // Same conventions as the game-server operations above.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getKvmStatus(QString serverId); // object
    QCoro::Task<bool> kvmPower(QString serverId, QString action);
    QCoro::Task<bool> kvmBackup(QString serverId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getKvmBackups(QString serverId); // list
    // No error field: the screen shows a fixed text.
    QCoro::Task<std::optional<QString>> getKvmConsoleUrl(QString serverId);
    // The new password, also kept in kvmRootPassword; none on failure.
    QCoro::Task<std::optional<QString>> kvmResetPassword(QString serverId);
    // No error field; "" is sent when no keys are given.
    QCoro::Task<bool> kvmUpdateSshKeys(QString serverId, std::optional<QString> keys = std::nullopt);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getKvmFirewallRules(QString serverId); // list
    // Create and update also leave the rejected fields (data) in firewallErrors.
    QCoro::Task<bool> createKvmFirewallRule(QString serverId, QString action, QString type, QString protocol,
                                            QString destinationPort, QString source, QString comment, bool enable);
    QCoro::Task<bool> updateKvmFirewallRule(QString serverId, qint64 position, QString action, QString type,
                                            QString protocol, QString destinationPort, QString source,
                                            QString comment, bool enable);
    QCoro::Task<bool> deleteKvmFirewallRule(QString serverId, qint64 position);
    QCoro::Task<bool> applyKvmFirewallPreset(QString serverId, QString preset);

    QCoro::Task<std::optional<nlohmann::ordered_json>> getKvmSchedules(QString serverId); // list
    QCoro::Task<bool> createKvmSchedule(QString serverId, QString action, QString type,
                                        std::optional<QString> scheduledAt = std::nullopt,
                                        std::optional<QString> timeOfDay = std::nullopt,
                                        std::optional<QList<int>> daysOfWeek = std::nullopt);
    QCoro::Task<bool> toggleKvmSchedule(QString serverId, qint64 scheduleId, bool active);
    QCoro::Task<bool> deleteKvmSchedule(QString serverId, qint64 scheduleId);

    // create and update of a firewall rule
    QCoro::Task<bool> _kvmFirewallWrite(api::Verb verb, QString path, api::Form form);
    // ---- end tavrel_kvm.cpp ----

    // ---- Domains, Matrix and paperless: tavrel_domains.cpp ----
    // Lists are the reply's JSON arrays as sent; none on any failure. The DNS
    // writes answer the domain's complete record list after the change; update
    // and delete answered with 409 set dnsConflict and a fixed lastError.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getDomainDnsRecords(QString domainId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> createDomainDnsRecord(QString domainId, QString type,
                                                                             QString name, QString value);
    QCoro::Task<std::optional<nlohmann::ordered_json>> updateDomainDnsRecord(QString domainId, QString recordId,
                                                                             QString type, QString name,
                                                                             QString value);
    QCoro::Task<std::optional<nlohmann::ordered_json>> deleteDomainDnsRecord(QString domainId, QString recordId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getDomainNameservers(QString domainId);
    QCoro::Task<bool> updateDomainNameservers(QString domainId, QStringList nameservers);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getMatrixBackups(QString productId);
    QCoro::Task<bool> matrixBackup(QString productId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getPaperlessBackups(QString productId);
    QCoro::Task<bool> paperlessBackup(QString productId);
    static const QString kDnsConflictMessage;
    // ---- end tavrel_domains.cpp ----

    // ---- Tickets and staff: tavrel_tickets.cpp ----
    // Reads hand over the reply's data (a JSON array or object as the row
    // expects); none on any failure, lastError untouched. Writes clear
    // lastError and leave the reply's message there on failure.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getTickets(std::optional<QString> status = std::nullopt);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getTicketsMeta();
    QCoro::Task<std::optional<nlohmann::ordered_json>> getTicketDetail(QString ticketId);
    // The new ticket's id as text ("" when the reply names none); none on failure.
    QCoro::Task<std::optional<QString>> createTicket(QString category, QString title, QString message,
                                                     QString priority,
                                                     std::optional<QString> service = std::nullopt);
    QCoro::Task<bool> replyTicket(QString ticketId, QString message);
    QCoro::Task<bool> closeTicket(QString ticketId);
    QCoro::Task<bool> reopenTicket(QString ticketId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getAdminTickets(std::optional<QString> status = std::nullopt);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getAdminTicketDetail(QString ticketId);
    QCoro::Task<bool> replyAdminTicket(QString ticketId, QString message, bool internal);
    QCoro::Task<bool> closeAdminTicket(QString ticketId);
    QCoro::Task<bool> reopenAdminTicket(QString ticketId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getAdminUsers(int page);
    QCoro::Task<std::optional<nlohmann::ordered_json>> searchAdminUsers(QString query);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getAdminUserDetail(QString userId);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getAdminHosts();
    // ---- end tavrel_tickets.cpp ----

    // ======================================================================
    // Fields. Plain fields are ordinary members; reactive fields are bindable
    // properties: read with .value() (or implicit conversion), write with =,
    // observe the xxxChanged() signal or .onValueChanged(...).
    // ======================================================================

    MaintenanceAwareClient *client = nullptr;
    std::optional<QDateTime> pushDialogSuppressedUntil;
    std::optional<QString> authError;
    std::optional<QString> orderError;
    bool emailUnverified = false;
    bool duplicateOrder = false;
    bool providerConflict = false;
    QString providerFirstname;
    QString providerLastname;
    QString providerEmail;
    QString referralCode;
    std::optional<QString> lastError;
    bool dnsConflict = false;
    std::optional<nlohmann::ordered_json> firewallErrors; // an object of field -> errors

signals:
    // The last write under way has ended (emitted inside its operation:
    // connect queued).
    void writesFinished();
    // No store write is queued any more.
    void savesFinished();

    void accessTokenChanged();
    void moneyChanged();
    void userIdChanged();
    void loginUsernameChanged();
    void loginUsernamePromptDismissedChanged();
    void firstnameChanged();
    void lastnameChanged();
    void emailChanged();
    void avatarUrlChanged();
    void monthlyCostsChanged();
    void supportPinChanged();
    void ticketsChanged();
    void genderChanged();
    void companyChanged();
    void countryChanged();
    void cityChanged();
    void streetChanged();
    void houseNumberChanged();
    void postalCodeChanged();
    void telephoneChanged();
    void birthdateChanged();
    void affiliateLinkChanged();
    void affiliateLinkClicksChanged();
    void affiliateLinkMoneyChanged();
    void domainNameChanged();
    void productIdChanged();
    void productTypeChanged();
    void productNameChanged();
    void expireChanged();
    void statusChanged();
    void statusRawChanged();
    void coresChanged();
    void memoryChanged();
    void discChanged();
    void priceChanged();
    void urlChanged();
    void manageUrlChanged();
    void ipChanged();
    void adminUserChanged();
    void adminPasswordChanged();
    void suspensionReasonChanged();
    void suspensionLastDayChanged();
    void suspensionDaysLeftChanged();
    void suspensionProviderPendingChanged();
    void kvmRootPasswordChanged();
    void roleChanged();
    void staffFlagChanged();
    void twofactorEnabledChanged();
    void twofactorAuthenticatedChanged();
    void biometricsOnChanged();
    void biometricsAvailableChanged();
    void newsOnChanged();
    void discountOnChanged();
    void productsChanged();
public:
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, accessToken, &Tavrel::accessTokenChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, double, money, &Tavrel::moneyChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, userId, &Tavrel::userIdChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, loginUsername, &Tavrel::loginUsernameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, loginUsernamePromptDismissed, &Tavrel::loginUsernamePromptDismissedChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, firstname, &Tavrel::firstnameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, lastname, &Tavrel::lastnameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, email, &Tavrel::emailChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, avatarUrl, &Tavrel::avatarUrlChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, monthlyCosts, &Tavrel::monthlyCostsChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, supportPin, &Tavrel::supportPinChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, qint64, tickets, &Tavrel::ticketsChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, gender, &Tavrel::genderChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, company, &Tavrel::companyChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, country, &Tavrel::countryChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, city, &Tavrel::cityChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, street, &Tavrel::streetChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, houseNumber, &Tavrel::houseNumberChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, postalCode, &Tavrel::postalCodeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, telephone, &Tavrel::telephoneChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, birthdate, &Tavrel::birthdateChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, affiliateLink, &Tavrel::affiliateLinkChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, qint64, affiliateLinkClicks, &Tavrel::affiliateLinkClicksChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, double, affiliateLinkMoney, &Tavrel::affiliateLinkMoneyChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, domainName, &Tavrel::domainNameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, productId, &Tavrel::productIdChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(Tavrel, ProductType, productType, ProductType::unknown, &Tavrel::productTypeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, productName, &Tavrel::productNameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, expire, &Tavrel::expireChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(Tavrel, ProductStatus, status, ProductStatus::unknown, &Tavrel::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, statusRaw, &Tavrel::statusRawChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, cores, &Tavrel::coresChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, qint64, memory, &Tavrel::memoryChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, disc, &Tavrel::discChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, double, price, &Tavrel::priceChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, url, &Tavrel::urlChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, manageUrl, &Tavrel::manageUrlChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, ip, &Tavrel::ipChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, adminUser, &Tavrel::adminUserChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, adminPassword, &Tavrel::adminPasswordChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, std::optional<QString>, suspensionReason, &Tavrel::suspensionReasonChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, std::optional<QString>, suspensionLastDay, &Tavrel::suspensionLastDayChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, std::optional<int>, suspensionDaysLeft, &Tavrel::suspensionDaysLeftChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, std::optional<QString>, suspensionProviderPending, &Tavrel::suspensionProviderPendingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, kvmRootPassword, &Tavrel::kvmRootPasswordChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QString, role, &Tavrel::roleChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, staffFlag, &Tavrel::staffFlagChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(Tavrel, QString, twofactorEnabled, QStringLiteral("no"), &Tavrel::twofactorEnabledChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, twofactorAuthenticated, &Tavrel::twofactorAuthenticatedChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, biometricsOn, &Tavrel::biometricsOnChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, biometricsAvailable, &Tavrel::biometricsAvailableChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, newsOn, &Tavrel::newsOnChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, bool, discountOn, &Tavrel::discountOnChanged)
    Q_OBJECT_BINDABLE_PROPERTY(Tavrel, QList<Produkt>, products, &Tavrel::productsChanged)

    // The persisted entry's key-value key and the credential-store writes.
    static const QString kStoreKey;

private:
    // Fills the fields from an entry; false (and nothing changed) when it
    // can't be read.
    bool _readEntry(const QString &text);
    QCoro::Task<void> _writeStores();
    QCoro::Task<void> _clearStores();
    QCoro::Task<api::ApiReply> _send(api::HttpRequest request);
    // The session check itself, whoever asks.
    QCoro::Task<std::optional<bool>> _checkSession();
    // Resumes in a later turn of the loop: true, or false when the
    // controller is going away.
    QCoro::Task<bool> _nextTurn();
    // Long replies, decoded on a worker thread, and the turns of the loop
    // are awaited here; they go on with a failure when the controller goes
    // away.
    WaitList m_replySteps;

    QString m_baseUrl;
    platform::SerialQueue *m_storeQueue = nullptr;
    std::optional<QString> m_storedToken; // what the credential store holds, when known
    QString m_profileReadWith;            // the access token of the last whole profile read
    bool m_closing = false;
    int m_writesRunning = 0;
};
