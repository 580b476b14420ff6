#pragma once

#include "core/catalogue/check_xml_update.h"
#include "core/check_connection.h"
#include "platform/file_area.h"
#include "platform/http.h"

#include <QString>
#include <QUrl>

// The catalogue updater over a scratch folder of its own: bundle/ (read-only) and storage/
// side by side, the content server at kelpo_link (never asked: the monitor stays offline).
struct UpdaterFixture {
    explicit UpdaterFixture(const QString& name);

    QString address(const QString& relative) const { return kelpo_link.toString() + relative; }

    QString root;
    QString bundle_root;
    QString storage_root;
    Files files;
    QUrl kelpo_link{QStringLiteral("http://content.test/")};
    CheckConnection connection{[] { return std::unique_ptr<UrlMonitor>(); }};
    Http http{1000};
    CheckXMLUpdate updater{{files, connection, http, kelpo_link}};
};
