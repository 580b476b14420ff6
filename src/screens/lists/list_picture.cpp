#include "screens/lists/list_picture.h"

#include "screens/lists/list_pictures.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtQml>

namespace {

// One decoding thread for every list picture, so they come in the order they were asked for;
// it goes with the application.
struct Decoder : QObject {
    Background background;
};

Background& decoder()
{
    static QPointer<Decoder> d;
    if (!d) {
        d = new Decoder;
        d->setParent(QCoreApplication::instance());
    }
    return d->background;
}

} // namespace

ListPicture::ListPicture(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ListPicture::register_type()
{
    static const bool once = [] {
        qmlRegisterType<ListPicture>("PibLists", 1, 0, "ListPicture");
        return true;
    }();
    Q_UNUSED(once);
}

void ListPicture::set_source(const QUrl& source)
{
    if (source == source_)
        return;
    source_ = source;
    emit picture_changed();
    polish();
}

void ListPicture::set_picture_size(QSize size)
{
    if (size == picture_size_)
        return;
    picture_size_ = size;
    emit picture_changed();
    polish();
}

void ListPicture::set_grey(bool grey)
{
    if (grey == grey_)
        return;
    grey_ = grey;
    emit picture_changed();
    polish();
}

void ListPicture::set_status(Status status)
{
    if (status == status_)
        return;
    status_ = status;
    emit status_changed();
}

// Once a frame at most: an item given a new entry sets its three properties one after another.
void ListPicture::updatePolish()
{
    const int wanted = ++wanted_;
    image_ = QImage();
    new_image_ = true;
    update();
    if (source_.isEmpty()) {
        set_status(Null);
        return;
    }
    set_status(Loading);
    QPointer<ListPicture> self(this);
    decoder().run([file = source_, size = picture_size_, grey = grey_] { return ListPictures::load(file, size, grey); },
                  [self, wanted](QImage picture) {
                      if (!self || wanted != self->wanted_)
                          return;
                      self->image_ = std::move(picture);
                      self->new_image_ = true;
                      self->set_status(self->image_.isNull() ? Error : Ready);
                      self->update();
                  });
}

QSGNode* ListPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data)
{
    Q_UNUSED(data);
    auto* node = static_cast<QSGImageNode*>(old);
    if (new_image_) {
        // A new picture, a new node (which owns its texture and frees it).
        delete node;
        node = nullptr;
        new_image_ = false;
        if (!image_.isNull()) {
            node = window()->createImageNode();
            node->setTexture(window()->createTextureFromImage(image_));
            node->setOwnsTexture(true);
        }
    }
    if (node)
        node->setRect(boundingRect());
    return node;
}
