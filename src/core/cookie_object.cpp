/*
 * Hands a user id stored by an earlier run to the app state on construction, and flushes each save
 * at once.
 */
#include "core/cookie_object.h"

#include "core/global_object.h"

CookieObject::CookieObject(GlobalObject& global, const QString& storage_dir)
    : store_(std::make_unique<KeyValueStore>(storage_dir, STORE_NAME))
{
    if (store_->contains(USER_ID))
        global.username = store_->value(USER_ID);
    store_->flush();
}

void CookieObject::save_userid(const QString& value)
{
    store_->set(USER_ID, value);
    store_->flush();
}

QString CookieObject::userid() const
{
    return store_->value(USER_ID);
}
