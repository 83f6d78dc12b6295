/*
 * Shows the field's bytes as a picture in a label inside a scroll area, with a context menu for
 * clipboard and file work. show() decodes the field into picture_, which copying and saving then
 * read. Pasting, deleting and loading do not touch picture_: they write bytes through the link and
 * refresh it, so the new picture comes back by OnDataChange.
 */
#include "client/base/formats/PPDataSetColumnDBImage.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>

PPDataSetColumnDBImage::PPDataSetColumnDBImage(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBImage::~PPDataSetColumnDBImage() {
    link_.reset();
    Control.reset();
}

QScrollArea* PPDataSetColumnDBImage::GetScrollBox() const {
    return qobject_cast<QScrollArea*>(GetControl());
}

QWidget* PPDataSetColumnDBImage::CreateControl() {
    stretch_ = qv::upTrim(DefNode.Attributes(QStringLiteral("STRETCH"))) == QLatin1String("TRUE");
    link_.reset(new PPDataSetFieldLink(this));
    auto* box = new QScrollArea;
    auto* image = new QLabel;
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Scaled contents fill the label without keeping the picture's proportions.
    image->setScaledContents(stretch_);
    // With this policy the label's actions are its context menu, so buildMenu() changes the menu
    // by swapping actions.
    image->setContextMenuPolicy(Qt::ActionsContextMenu);
    image->setAutoFillBackground(true);
    if (!Editable)
        PPDataSetFieldLink::paint(image, QPalette::Window, PPFrame::styleReadOnlyCol().Color);
    box->setWidget(image);
    box->setWidgetResizable(true);
    // Has to be set before buildMenu(), which returns at once without it, and before setField(),
    // whose fill draws on it.
    image_ = image;
    buildMenu(!Editable);
    link_->OnDataChange = [this] { show(); };
    link_->Watch(image, true);
    Control.reset(box);
    setField();
    return Control.release();
}

void PPDataSetColumnDBImage::show() {
    QVField* field = link_->GetField();
    // No field, a null field and bytes that are no readable image all give a null QImage: the
    // label goes blank, and copying and saving do nothing.
    picture_ = field && !field->isNull() ? QImage::fromData(field->asBytes()) : QImage();
    if (image_)
        image_->setPixmap(picture_.isNull() ? QPixmap() : QPixmap::fromImage(picture_));
}

// Encodes the image as JPEG, which is lossy and drops transparency. A null image skips the
// encoding and writes an empty byte array, which is how DeletePicture() clears the field.
void PPDataSetColumnDBImage::writeImage(const QImage& image) {
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    link_->Commit([this, &bytes] { link_->WriteBytes(bytes); });
    link_->Refresh();
}

void PPDataSetColumnDBImage::buildMenu(bool readOnly) {
    if (!image_)
        return;
    // actions() returns a copy of the list, so removing inside the loop is sound. The actions are
    // deleted later because the rebuild may be set off by one of them while it is still running.
    for (QAction* action : image_->actions()) {
        image_->removeAction(action);
        action->deleteLater();
    }
    const auto add = [this](const char* text, void (PPDataSetColumnDBImage::*verb)()) {
        auto* action = new QAction(QString::fromUtf8(text), image_);
        connect(action, &QAction::triggered, this, PPUserAction([this, verb] { (this->*verb)(); }));
        image_->addAction(action);
    };
    // Read-only leaves saving as the one entry; copying goes together with the writing verbs.
    if (!readOnly) {
        add("剪切", &PPDataSetColumnDBImage::CutPicture);
        add("复制", &PPDataSetColumnDBImage::CopyPicture);
        add("粘贴", &PPDataSetColumnDBImage::PastePicture);
        add("删除", &PPDataSetColumnDBImage::DeletePicture);
        add("装入图片...", &PPDataSetColumnDBImage::LoadPicture);
    }
    add("保存图片...", &PPDataSetColumnDBImage::SavePicture);
}

void PPDataSetColumnDBImage::CutPicture() {
    // Copying comes first: the refresh after the deletion empties picture_.
    CopyPicture();
    DeletePicture();
}

void PPDataSetColumnDBImage::CopyPicture() {
    if (!picture_.isNull())
        QGuiApplication::clipboard()->setImage(picture_);
}

void PPDataSetColumnDBImage::PastePicture() {
    const QImage image = QGuiApplication::clipboard()->image();
    // A clipboard without an image gives a null one, and writing that would clear the field.
    if (!image.isNull())
        writeImage(image);
}

void PPDataSetColumnDBImage::DeletePicture() {
    writeImage(QImage());
}

void PPDataSetColumnDBImage::LoadPicture() {
    // Only the file the user picks is read.
    const QStringList files = QVUserInteraction::current().openFiles(QStringLiteral("装入图片"), QString(), false);
    if (files.isEmpty())
        return;
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("不能打开文件:") + files.first());
    const QByteArray bytes = file.readAll();
    // Decoded just as a check. The file's own bytes are stored, so a PNG stays a PNG, whereas a
    // pasted picture becomes JPEG.
    if (QImage::fromData(bytes).isNull())
        throw Exception(QStringLiteral("不是图片文件:") + files.first());
    link_->Commit([this, &bytes] { link_->WriteBytes(bytes); });
    link_->Refresh();
}

void PPDataSetColumnDBImage::SavePicture() {
    if (picture_.isNull())
        return;
    const QString name = QVUserInteraction::current().saveFileName(QStringLiteral("保存图片"), QString(),
                                                                   QStringLiteral("JPEG (*.jpg)"));
    if (name.isEmpty())
        return;
    // Encoded anew from the decoded picture, so the file is JPEG whatever format the field holds
    // and whatever ending the name has.
    if (!picture_.save(name, "JPG"))
        throw Exception(QStringLiteral("不能保存文件:") + name);
}

void PPDataSetColumnDBImage::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBImage::SetBackColor(const QColor& color) {
    // The colour goes to the label, not the scroll area; it shows because CreateControl turned on
    // the label's background filling.
    PPDataSetFieldLink::paint(image_, QPalette::Window, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBImage::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(image_, QPalette::WindowText, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBImage::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    // The menu is built anew from the argument, so the writing verbs come and go with the state.
    // Before CreateControl this does nothing.
    buildMenu(readOnly);
    if (readOnly)
        PPDataSetFieldLink::paint(image_, QPalette::Window, PPFrame::styleReadOnlyCol().Color);
}

QLabel* PPDataSetColumnDBImage::GetImageEditor() const {
    return image_.data();
}
