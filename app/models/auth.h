#pragma once
// Local authentication of the device owner (the optional lock at start).

#include <QCoroTask>
#include <QObject>

#include <memory>

// The platform's local-authentication facility, through its channel.
class LocalAuthentication {
public:
    QCoro::Task<bool> isDeviceSupported();
    QCoro::Task<bool> canCheckBiometrics();
    QCoro::Task<bool> authenticate(QString localizedReason);
};

class Auth : public QObject {
    Q_OBJECT
public:
    static Auth *load(QObject *parent = nullptr);

    // True only when the owner authenticated; every failure gives false.
    QCoro::Task<bool> authenticate();
    // Local authentication supported at all.
    QCoro::Task<bool> deviceSupports();
    // Biometrics usable on this device (so spelled).
    QCoro::Task<bool> biomentricsOn();

    std::shared_ptr<LocalAuthentication> localAuth;

    static const QString kReason;
};
