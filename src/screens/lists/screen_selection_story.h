#pragma once

#include "controls/simple_message_box.h"
#include "screens/lists/catalogue_list.h"
#include "screens/lists/list_question.h"

class Browser;

// The story list (screen_selection_story): the picture e-books grouped by category. A download
// button asks whether to leave the app and then, behind the grown-ups' gate, opens the e-book's
// store page; offline it asks the child to connect instead.
class ScreenSelectionStory : public CatalogueList {
    Q_OBJECT
    Q_PROPERTY(ScrollItem* story_holder_mc READ holder_mc CONSTANT)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)

public:
    static constexpr qreal ENTRY_STEP = 290;
    static constexpr qreal ENTRY_TOP = 80;
    static constexpr qreal OPEN_EXTRA = 100;
    static constexpr qreal PADDING = 20;
    static constexpr qreal TITLE_HEIGHT = 72;

    struct Services {
        CatalogueList::Services list;
        Browser& browser;
    };
    explicit ScreenSelectionStory(Services services, QObject* parent = nullptr);
    ~ScreenSelectionStory() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    QUrl view() const override;

    SimpleMessageBox* msg_box() { return &msg_box_; }
    const QString& current_url() const { return current_url_; }
    // A question is shown whose OK has an action.
    bool question_pending() const { return question_.pending(); }

    // android_url on android, story_url on any other platform.
    static QString url_for(const QDomElement& story, const QString& platform);

    // Screenshot tour poses: the gate a "Yes" to leaving brings up (its pass opens nothing),
    // and the same after a wrong answer.
    Q_INVOKABLE void tour_gate();
    Q_INVOKABLE void tour_gate_wrong();

protected:
    QString title_text(const QDomElement& category) const override;
    void build_entry(ListEntry& entry, const QDomElement& story) override;
    void hook_entry(ListEntry& entry) override;

private:
    void story_tapped(ListEntry* entry);
    // The leaving question online, else the no-connection question whose OK checks again.
    void connection_check();

    Browser& browser_;
    SimpleMessageBox msg_box_;
    ListQuestion question_;
    QString current_url_;
    QString download_txt_;
    ListQuestion::Texts no_connection_;
    ListQuestion::Texts leaving_;
};
