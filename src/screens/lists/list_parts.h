#pragma once

#include "controls/basic_button.h"
#include "controls/loading_spin.h"
#include "core/images/img_holder.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class Clock;

// A holder's title bar: one tap target (the button) with the title and the two marks.
class ListTitle : public BasicButton {
    Q_OBJECT
    Q_PROPERTY(QString lbl_title READ lbl_title NOTIFY title_changed)
    Q_PROPERTY(bool arrow_open READ arrow_open NOTIFY marks_changed)
    Q_PROPERTY(bool arrow_closed READ arrow_closed NOTIFY marks_changed)
    Q_PROPERTY(qreal height READ height CONSTANT)

public:
    ListTitle(qreal height, QObject* parent = nullptr) : BasicButton(parent), height_(height) {}

    const QString& lbl_title() const { return lbl_title_; }
    bool arrow_open() const { return arrow_open_; }
    bool arrow_closed() const { return arrow_closed_; }
    qreal height() const { return height_; }

    void set_lbl_title(const QString& text);
    // Shows arrow_open and hides arrow_closed, or the other way round.
    void show_marks(bool open);

signals:
    void title_changed();
    void marks_changed();

private:
    qreal height_;
    QString lbl_title_;
    bool arrow_open_ = false;
    bool arrow_closed_ = false;
};

// One entry of a holder (a video, a story; on the game list the holder's own parts): the
// description lbl_1 with its backdrop lbl_bg, the thumbnail frame img_holder, the button
// download_btn and the spinner shown until the thumbnail is in. The screen hooks its actions
// into `actions`; the list unhooks them.
class ListEntry : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(qreal y READ y CONSTANT)
    Q_PROPERTY(QSize img_size READ img_size CONSTANT)
    Q_PROPERTY(QString lbl_1 READ lbl_1 NOTIFY texts_changed)
    // Every description of the list in both languages: lbl_1 is drawn at the one size at which all fit.
    Q_PROPERTY(QStringList size_texts READ size_texts NOTIFY texts_changed)
    Q_PROPERTY(QString img_url READ img_url NOTIFY texts_changed)
    Q_PROPERTY(ImgHolder* img_holder READ img_holder CONSTANT)
    Q_PROPERTY(BasicButton* download_btn READ download_btn CONSTANT)
    // The video list's mark for keeping the song on the device (a KeepMark); null elsewhere.
    Q_PROPERTY(QObject* keep_btn READ keep_btn CONSTANT)
    Q_PROPERTY(LoadingSpin* loader_mc READ loader_mc CONSTANT)
    Q_PROPERTY(bool loader_visible READ loader_visible NOTIFY state_changed)
    Q_PROPERTY(bool visible READ visible NOTIFY state_changed)
    Q_PROPERTY(bool parts_visible READ parts_visible NOTIFY state_changed)
    Q_PROPERTY(bool takes_pointer READ takes_pointer NOTIFY state_changed)
    Q_PROPERTY(bool grey READ grey NOTIFY picture_changed)
    Q_PROPERTY(bool has_picture READ has_picture NOTIFY picture_changed)

public:
    ListEntry(Clock& clock, int index, qreal y, QSize img_size, QObject* parent = nullptr);

    int index() const { return index_; }
    qreal y() const { return y_; }
    QSize img_size() const { return img_size_; }
    const QString& lbl_1() const { return lbl_1_; }
    const QStringList& size_texts() const { return size_texts_; }
    void set_size_texts(const QStringList& texts);
    const QString& img_url() const { return img_url_; }
    ImgHolder* img_holder() { return &img_holder_; }
    const ImgHolder* img_holder() const { return &img_holder_; }
    BasicButton* download_btn() { return &download_btn_; }
    QObject* keep_btn() const { return keep_btn_; }
    // Before the entry goes to the view; the entry owns it.
    void set_keep_btn(QObject* mark);
    LoadingSpin* loader_mc() { return &loader_mc_; }
    bool loader_visible() const { return loader_visible_; }
    bool visible() const { return visible_; }
    bool parts_visible() const { return parts_visible_; }
    bool takes_pointer() const { return takes_pointer_; }
    bool grey() const { return grey_; }
    // The picture shown in img_holder (null until the thumbnail is in), decoded anew from its
    // file: an entry keeps only the file's address, its view draws the picture while seen.
    QImage picture() const;
    // The thumbnail is in (its picture may be null when even the fallback did not decode).
    bool has_picture() const { return picture_in_; }

    // lbl_1 is the catalogue's description, kept as safe styled text (Catalogue::safe_description).
    void set_texts(const QString& lbl_1, const QString& img_url);
    void set_visible(bool visible);
    void set_parts_visible(bool visible);
    void set_takes_pointer(bool takes);
    // Shows the spinner, or hides and stops it. A shown spinner turns while its view is on
    // screen: the view starts it (a list of thousands keeps only what is seen turning).
    void show_loader(bool show);
    // Puts the picture into img_holder: the local file it comes from (empty: none decodes),
    // shown scaled to img_size and, when grey, greyed.
    void set_picture(const QUrl& file, bool grey);

    // The thumbnail's tap from the view (the video list's tap target).
    Q_INVOKABLE void tap() { emit tapped(); }

    // The link this entry acts on: the chosen video link, game url or store page.
    QString link;
    // What it is called (the song's, game's or book's name): said at a first tap, and the name
    // its use is counted by.
    QString name;
    QList<QMetaObject::Connection> actions;
    void unhook();

signals:
    void tapped();
    void texts_changed();
    void state_changed();
    void picture_changed();

private:
    int index_;
    qreal y_;
    QSize img_size_;
    QString lbl_1_;
    QStringList size_texts_;
    QString img_url_;
    ImgHolder img_holder_;
    BasicButton download_btn_;
    QObject* keep_btn_ = nullptr;
    LoadingSpin loader_mc_;
    bool loader_visible_ = false;
    bool visible_ = true;
    bool parts_visible_ = true;
    bool takes_pointer_ = true;
    bool grey_ = false;
    bool picture_in_ = false;
};

// A holder: its title bar, its entries and its place in the stack.
class ListHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(ListTitle* title READ title CONSTANT)
    Q_PROPERTY(QList<QObject*> entries READ entry_objects CONSTANT)
    Q_PROPERTY(qreal y READ y NOTIFY y_changed)
    Q_PROPERTY(QString mode READ mode NOTIFY mode_changed)
    Q_PROPERTY(bool open READ is_open NOTIFY mode_changed)
    Q_PROPERTY(qreal real_height READ real_height NOTIFY heights_changed)
    Q_PROPERTY(qreal info_height READ info_height NOTIFY heights_changed)
    Q_PROPERTY(qreal own_height READ own_height NOTIFY own_height_changed)

public:
    static inline const QString OPEN_HOLDER = QStringLiteral("open_holder");
    static inline const QString CLOSED_HOLDER = QStringLiteral("closed_holder");

    ListHolder(QString kind, int index, qreal title_height, QObject* parent = nullptr);

    const QString& kind() const { return kind_; }
    int index() const { return index_; }
    ListTitle* title() { return &title_; }
    const QList<ListEntry*>& entries() const { return entries_; }
    QList<QObject*> entry_objects() const;
    qreal y() const { return y_; }
    const QString& mode() const { return mode_; }
    bool is_open() const { return mode_ == OPEN_HOLDER; }
    qreal real_height() const { return real_height_; }
    qreal info_height() const { return info_height_; }
    // The holder's height with its texts filled in, as its view lays it out (the game list's
    // cards, which grow with their description).
    qreal own_height() const { return own_height_; }

    void add_entry(ListEntry* entry) { entries_ << entry; }
    void set_y(qreal y);
    void set_mode(const QString& mode);
    void set_real_height(qreal height);
    void set_info_height(qreal height);
    // From the view once its texts are laid out; ignores heights that are not positive.
    Q_INVOKABLE void set_own_height(qreal height);

signals:
    void y_changed();
    void mode_changed();
    void heights_changed();
    void own_height_changed();

private:
    QString kind_;
    int index_;
    ListTitle title_;
    QList<ListEntry*> entries_;
    qreal y_ = 0;
    QString mode_ = OPEN_HOLDER;
    qreal real_height_ = 0;
    qreal info_height_ = 0;
    qreal own_height_ = 0;
};
