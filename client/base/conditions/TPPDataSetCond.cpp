/*
 * Hosts the condition editor in two places: a modal dialog that writes the ALIAS text into its
 * caller's string, and a report-page frame that passes the text to a hook or to the service. Both
 * put off Load to a zero timer and test the editor's loaded flag again when it fires. Confirm has
 * to run before the editor is released, which the dialog does in done and the frame in its
 * destructor.
 */
#include "client/base/conditions/TPPDataSetCond.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

// ---- the dialog ----

TPPDataSetCond::TPPDataSetCond(QObject* owner, bool allParams, QString& result, PPDomainDataSetSvr* service)
    : PPWindow(qobject_cast<QWidget*>(owner)), service_(service), result_(result) {
    result_.clear();
    openForm(this);
    CondEditor->Open(service, allParams, false);
    setWindowTitle(translated(QStringLiteral("数据查询")));
    cxButton2->setText(translated(QStringLiteral("选择")) + QStringLiteral("(&S)"));
    cxButton3->setText(translated(QStringLiteral("另存")) + QStringLiteral("(&T)"));
    cxButton1->setText(translated(QStringLiteral("确定")) + QStringLiteral("(&O)"));
    cxButton4->setText(translated(QStringLiteral("取消")) + QStringLiteral("(&C)"));
    cbx_SaveAsDefault->setText(translated(QStringLiteral("保存为默认条件")));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    onAction(cxButton2, &QPushButton::clicked, [this] { CondEditor->Button1Click(); });
    onAction(cxButton3, &QPushButton::clicked, [this] { CondEditor->bt_SaveAsClick(); });
    onAction(cbx_SaveAsDefault, &QCheckBox::clicked, [this] { cbx_SaveAsDefaultClick(); });
    connect(cxButton1, &QPushButton::clicked, this, &TPPDataSetCond::Button7Click);
    connect(cxButton4, &QPushButton::clicked, this, &TPPDataSetCond::Button8Click);
}

TPPDataSetCond::~TPPDataSetCond() = default;

void TPPDataSetCond::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A second show before the timer fires only queues another call, which the idle handler checks
    // against the loaded flag.
    if (!CondEditor->GetLoaded())
        QTimer::singleShot(0, this, &TPPDataSetCond::ApplicationEvents1Idle);
}

void TPPDataSetCond::ApplicationEvents1Idle() {
    if (CondEditor->GetLoaded())
        return;
    // An exception must not travel through Qt's event loop, so it is kept in error_. The reject
    // ends the modal loop, and exec then raises it to the caller.
    try {
        cbx_SaveAsDefault->setVisible(service_->OfferSaveAsDefault);
        cbx_SaveAsDefault->setChecked(service_->SaveAsDefault);
        // The saved-conditions window refuses to open on a blank AliasPath, so the two buttons
        // leading to it are hidden.
        if (qv::trimStr(service_->AliasPath).isEmpty()) {
            cxButton2->hide();
            cxButton3->hide();
        }
        CondEditor->Load();
    } catch (...) {
        error_ = std::current_exception();
        reject();
    }
}

int TPPDataSetCond::exec() {
    error_ = nullptr;
    const int result = QDialog::exec();
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return result;
}

void TPPDataSetCond::Button7Click() {
    PPRunUserAction([this] {
        // A throw from Confirm skips accept. The text is taken first because accept leads to done,
        // which releases the rows.
        result_ = CondEditor->Confirm();
        accept();
    });
}

void TPPDataSetCond::Button8Click() {
    result_.clear();
    reject();
}

void TPPDataSetCond::cbx_SaveAsDefaultClick() {
    service_->SaveAsDefault = cbx_SaveAsDefault->isChecked();
}

void TPPDataSetCond::done(int result) {
    // Esc and the close button answer as "取消(&C)".
    if (result != QDialog::Accepted)
        result_.clear();
    // accept and reject both end here, so the rows and the working copy go in either case.
    CondEditor->Release();
    QDialog::done(result);
}

// ---- the frame ----

TPPDataSetCondFrame::TPPDataSetCondFrame(QWidget* owner, PPDomainDataSetSvr* service)
    : PPWindow(owner), service_(service) {
    openForm(this);
    CondEditor->Open(service, false, true);
    cxButton1->setText(translated(QStringLiteral("确定")) + QStringLiteral("(&O)"));
    connect(cxButton1, &QPushButton::clicked, this, &TPPDataSetCondFrame::Button7Click);
}

TPPDataSetCondFrame::~TPPDataSetCondFrame() {
    CondEditor->Release();
}

void TPPDataSetCondFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pages fill the frame above its button, which keeps to the lower right corner.
    CondEditor->setGeometry(0, 0, width(), std::max(0, height() - 36));
    // In a frame of 400 by 300 the pages take 264 in height and the button stands at 308, 268,
    // leaving 8 to its right and 4 below.
    cxButton1->setGeometry(width() - 92, height() - 32, 84, 28);
}

void TPPDataSetCondFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleLoad();
}

void TPPDataSetCondFrame::scheduleLoad() {
    // Showing, activating and changing the loaded flag all come here, so their order does not
    // matter. PPUserAction wraps the call because no exec waits to raise an error.
    if (activated_ && !CondEditor->GetLoaded())
        QTimer::singleShot(0, this, PPUserAction([this] { ApplicationEvents1Idle(); }));
}

void TPPDataSetCondFrame::SetActivated(bool activated) {
    activated_ = activated;
    scheduleLoad();
}

void TPPDataSetCondFrame::SetLoaded(bool loaded) {
    CondEditor->SetLoaded(loaded);
    scheduleLoad();
}

void TPPDataSetCondFrame::ApplicationEvents1Idle() {
    // The frame may have been deactivated or loaded between the scheduling and this call.
    if (!activated_ || CondEditor->GetLoaded())
        return;
    CondEditor->Load();
}

void TPPDataSetCondFrame::Button7Click() {
    PPRunUserAction([this] {
        const QString conditions = CondEditor->Confirm();
        if (OnConfirm)
            OnConfirm(conditions);
        else
            service_->Retrieve(conditions);
    });
}
