/*
 * Gives board elements their look and their reactions to the pointer. The base class reads the
 * definition; the derived classes make labels on the board and pass them to follow, so the labels'
 * events arrive in eventFilter. Enter and Leave end in the virtual setActive, which handles the
 * sound in the base and the look in the derived class, while a button release ends in OnClick.
 * Sizes are computed from the design rectangle and not from the current geometry, so repeated
 * resizes add up no rounding errors.
 */
#include "client/browse/browser/PPImageItem.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

#include <cmath>
#include <memory>

PPImageItem::PPImageItem(const XMLNode& node) {
    soundPath_ = PictureFile(node.Attributes(QStringLiteral("SOUND")));
    left_ = NumberOf(node.Attributes(QStringLiteral("LEFT")));
    top_ = NumberOf(node.Attributes(QStringLiteral("TOP")));
    width_ = NumberOf(node.Attributes(QStringLiteral("WIDTH")));
    height_ = NumberOf(node.Attributes(QStringLiteral("HEIGHT")));
    targetID_ = node.Attributes(QStringLiteral("TARGETID"));
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && child.NodeName() == QLatin1String("COMMANDS")) {
            // The name must match exactly here, without the trimming and upper-casing that ITEM
            // and TEXT get from the board; later COMMANDS children are ignored.
            commands_ = child.XML();
            break;
        }
}

QString PPImageItem::PictureFile(const QString& name) {
    const QString plain = qv::trimStr(name);
    if (plain.isEmpty())
        return QString();
    // The name stays inside the picture folder: no absolute path, drive, "..", or link out.
    const QString path = PPEnterpriseServer::ConfinedPathIn(PPDomainMDIFrmSvr::PictureFolder(), plain);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

int PPImageItem::NumberOf(const QString& text) {
    const QString trimmed = qv::trimStr(text);
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // " 12 " reads 12, while "12.5" and a number beyond the range of int, such as "3000000000",
    // fail and raise the error.
    const int value = trimmed.toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(trimmed));
    return value;
}

void PPImageItem::ItemMouseEnter(QObject*) {
    setActive(true);
}

void PPImageItem::ItemMouseLeave(QObject*) {
    setActive(false);
}

void PPImageItem::setActive(bool active) {
    // A silent element leaves the player alone, so moving over it does not stop a sound started
    // elsewhere.
    if (!soundPath_.isEmpty()) {
        if (active)
            QVUserInteraction::current().playSound(soundPath_);
        else
            QVUserInteraction::current().stopSound();
    }
    active_ = active;
}

void PPImageItem::ItemClick(QObject*) {
    if (OnClick)
        OnClick(this);
}

void PPImageItem::adjustSize(double, double) {}

void PPImageItem::follow(QWidget* control) {
    control->installEventFilter(this);
}

bool PPImageItem::eventFilter(QObject* watched, QEvent* event) {
    // Swapping the pictures under the pointer hides one and shows the other: the hidden one's
    // departure and the shown one's arrival change nothing.
    const auto* control = qobject_cast<QWidget*>(watched);
    // Trace for a button with two pictures: Enter on picture_ sets active_, shows activePicture_
    // and hides picture_. The Leave of picture_ is skipped because it is hidden, and the Enter of
    // activePicture_ because active_ is set. When the pointer really goes, activePicture_ is still
    // shown and its Leave resets the element.
    switch (event->type()) {
    case QEvent::Enter:
        if (!active_)
            PPRunUserAction([&] { ItemMouseEnter(watched); });
        break;
    case QEvent::Leave:
        if (active_ && !(control && control->isHidden()))
            PPRunUserAction([&] { ItemMouseLeave(watched); });
        break;
    case QEvent::MouseButtonRelease:
        PPRunUserAction([&] { ItemClick(watched); });
        break;
    default:
        break;
    }
    return PCObject::eventFilter(watched, event);
}

QRect PPImageItem::scaled(double horizontal, double vertical) const {
    // 15 at a factor of 0.5 becomes 7, and -15 becomes -7.
    const auto times = [](int value, double factor) { return static_cast<int>(std::trunc(value * factor)); };
    return QRect(times(left_, horizontal), times(top_, vertical), times(width_, horizontal), times(height_, vertical));
}

PPImageText::PPImageText(QWidget* board, const XMLNode& node) : PPImageItem(node) {
    label_ = new QLabel(board);
    // The caption as written: a view's text never becomes markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setText(node.Attributes(QStringLiteral("TEXT")));
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setObjectName(QStringLiteral("PPImageText") + GetObjectIDStr());
    label_->show();
    // Needs label_ in place, as do adjustSize and follow; the call reaches this class's own
    // setActive even inside the constructor.
    setActive(false);
    adjustSize(1.0, 1.0);
    follow(label_);
}

PPImageText::~PPImageText() {
    // The board may have deleted its child already; the QPointer is null then and nothing is
    // deleted twice.
    const std::unique_ptr<QLabel> label(label_.data());
}

void PPImageText::setActive(bool active) {
    PPImageItem::setActive(active);
    if (!label_)
        return;
    QFont font = label_->font();
    font.setBold(active);
    font.setUnderline(active);
    label_->setFont(font);
    // Bold text is wider, so the label is fitted again or the caption could be cut off.
    label_->adjustSize();
}

void PPImageText::adjustSize(double horizontal, double vertical) {
    if (!label_)
        return;
    label_->setGeometry(scaled(horizontal, vertical));
    // The label takes the size of its text, at the scaled place.
    label_->adjustSize();
}

PPImageButton::PPImageButton(QWidget* board, const XMLNode& node) : PPImageItem(node) {
    imageName_ = qv::trimStr(node.Attributes(QStringLiteral("IMAGE")));
    activeImageName_ = qv::trimStr(node.Attributes(QStringLiteral("ACTIVEIMAGE")));
    picture_ = makePicture(board, imageName_);
    activePicture_ = makePicture(board, activeImageName_);
    setEvent();
    setActive(false);
    adjustSize(1.0, 1.0);
}

PPImageButton::~PPImageButton() {
    const std::unique_ptr<QLabel> active(activePicture_.data());
    const std::unique_ptr<QLabel> picture(picture_.data());
}

QLabel* PPImageButton::makePicture(QWidget* board, const QString& name) {
    const QString file = PictureFile(name);
    QPixmap pixmap;
    // The label is made only once the pixmap has loaded, so a missing or unreadable picture leaves
    // no empty label on the board.
    if (file.isEmpty() || !pixmap.load(file))
        return nullptr;
    auto* picture = new QLabel(board);
    picture->setObjectName(QStringLiteral("PPImageButton") + GetObjectIDStr());
    picture->setAttribute(Qt::WA_TranslucentBackground);
    picture->setPixmap(pixmap);
    picture->setScaledContents(true);
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

void PPImageButton::setEvent() {
    if (picture_)
        follow(picture_);
    if (activePicture_)
        follow(activePicture_);
}

void PPImageButton::setActive(bool active) {
    // The base goes first so that active_ already holds the new state when show and hide below
    // cause Enter and Leave events.
    PPImageItem::setActive(active);
    if (active) {
        // Without an active picture the plain one stays visible, so the button does not vanish
        // under the pointer.
        if (activePicture_) {
            activePicture_->show();
            if (picture_)
                picture_->hide();
        }
        return;
    }
    if (picture_)
        picture_->show();
    if (activePicture_)
        activePicture_->hide();
}

void PPImageButton::adjustSize(double horizontal, double vertical) {
    // The hidden picture is placed too, so the next swap shows it at the same rectangle.
    const QRect place = scaled(horizontal, vertical);
    if (picture_)
        picture_->setGeometry(place);
    if (activePicture_)
        activePicture_->setGeometry(place);
}
