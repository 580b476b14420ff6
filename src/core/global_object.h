#pragma once

#include "core/check_connection.h"
#include "platform/key_value_store.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QDomDocument;

// App-wide state: language, platform, content server address, hand-over values between
// screens, the user's name and the app-wide connectivity monitor. One per run.
class GlobalObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY language_changed)
    Q_PROPERTY(QString platform READ platform CONSTANT)
    Q_PROPERTY(QString username MEMBER username NOTIFY username_changed)
    Q_PROPERTY(CheckConnection* connection READ connection CONSTANT)

public:
    static inline const QString LANG_EN = QStringLiteral("en");
    static inline const QString LANG_CY = QStringLiteral("cy");
    static inline const QString IOS = QStringLiteral("ios");
    static inline const QString ANDROID = QStringLiteral("android");
    static inline const QString SETTINGS_STORE = QStringLiteral("pibapp_settings");

    struct Setup {
        QString storage_dir;
        QString manufacturer;
        QUrl kelpo_link;
        QUrl probe_url;
    };

    GlobalObject(UrlMonitorFactory monitors, QObject* parent = nullptr);
    ~GlobalObject() override;

    // Opens the settings store, sets language and platform, starts the connectivity monitor.
    void init(const Setup& setup);
    void save_language(const QString& value);

    // Looks for the word anywhere, in any case: "My ANDROID box" gives "android". Text without it,
    // an empty one included, gives "ios".
    static QString platform_for(const QString& manufacturer)
    {
        return manufacturer.contains(QStringLiteral("android"), Qt::CaseInsensitive) ? ANDROID : IOS;
    }

    QString language() const { return language_; }
    QString platform() const { return platform_; }
    CheckConnection* connection() { return &connection_; }
    KeyValueStore* saved_data() { return saved_data_.get(); }

    // The interface texts of both languages, as the start-up sequence read them: what a label
    // of these keys shows in either language (English first, empty texts left out), so that
    // labels of one kind are sized for both.
    void set_language_texts(const QDomDocument& en, const QDomDocument& cy);
    QStringList every_language(const QStringList& keys) const;
    const QString& storage_dir() const { return storage_dir_; }

    QUrl kelpo_link;
    QString from_email;
    // Filled by CookieObject's constructor when a user id is stored.
    QString username;
    QString video_link;
    QString game_link;
    bool quick_game = false;
    bool quick_story = false;
    bool quick_video = false;

signals:
    void language_changed();
    void username_changed();

private:
    std::unique_ptr<KeyValueStore> saved_data_;
    QString storage_dir_;
    QString language_ = LANG_CY;
    QString platform_ = ANDROID;
    std::unique_ptr<QDomDocument> texts_en_;
    std::unique_ptr<QDomDocument> texts_cy_;
    CheckConnection connection_;
};
