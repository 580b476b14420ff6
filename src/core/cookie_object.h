#pragma once

#include "platform/key_value_store.h"

#include <QString>
#include <memory>

class GlobalObject;

// The user store "pib_app" with its one key user_id.
class CookieObject {
public:
    static inline const QString STORE_NAME = QStringLiteral("pib_app");
    static inline const QString USER_ID = QStringLiteral("user_id");

    // Copies a stored user_id into the app state's username; flushes either way.
    CookieObject(GlobalObject& global, const QString& storage_dir);

    void save_userid(const QString& value);
    // The stored user_id; empty when absent (signed out either way).
    QString userid() const;

private:
    std::unique_ptr<KeyValueStore> store_;
};
