#pragma once

#include <QObject>
#include <QString>

class GlobalObject;
class Main;

// For testers and reviewers (pibapp --game KEY): once the start-up has reached the home screen,
// hands the key over as the game list does and opens the game host, once.
class StraightToGame : public QObject {
    Q_OBJECT
public:
    StraightToGame(Main& shell, GlobalObject& global, QString key, QObject* parent = nullptr);

private:
    Main& shell_;
    GlobalObject& global_;
    QString key_;
    QMetaObject::Connection waiting_;
};
