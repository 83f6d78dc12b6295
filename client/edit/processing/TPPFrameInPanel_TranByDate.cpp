/*
 * Shows the lines of a run's answer, copies or saves them, and offers a date range and an error
 * limit for a further run. The first two buttons pass their click to the handlers the owner has
 * set and do nothing without one; the other two work on the list alone, both through GetInfoList.
 */
#include "client/edit/processing/TPPFrameInPanel_TranByDate.h"

#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMimeData>
#include <QPushButton>

TPPFrameInPanel_TranByDate::TPPFrameInPanel_TranByDate(QWidget* owner, PPDomainSheetSvr* sheet)
    : PPWindow(owner, sheet) {
    openForm(this);
    MinWidth = 318;
    MinHeight = 200;
    ShowDateRange(false);
    onAction(cxButton1, &QPushButton::clicked, [this] { cxButton1Click(cxButton1); });
    onAction(cxButton2, &QPushButton::clicked, [this] { cxButton2Click(cxButton2); });
    onAction(cxButton3, &QPushButton::clicked, [this] { cxButton3Click(cxButton3); });
    onAction(cxButton4, &QPushButton::clicked, [this] { cxButton4Click(cxButton4); });
}

void TPPFrameInPanel_TranByDate::SetBeginDate(const QDateTime& value) {
    dtp_Begin->setDateTime(value);
}

void TPPFrameInPanel_TranByDate::SetEndDate(const QDateTime& value) {
    dtp_End->setDateTime(value);
}

QDateTime TPPFrameInPanel_TranByDate::GetBeginDate() const {
    return dtp_Begin->dateTime();
}

QDateTime TPPFrameInPanel_TranByDate::GetEndDate() const {
    return dtp_End->dateTime();
}

int TPPFrameInPanel_TranByDate::GetMaxError() const {
    // Text that is empty, no number or too large for an int gives 0, as toInt does on failure.
    return qv::trimStr(MaskEdit1->text()).toInt();
}

void TPPFrameInPanel_TranByDate::SetMaxError(int value) {
    MaskEdit1->setText(QString::number(value));
}

QStringList TPPFrameInPanel_TranByDate::GetInfoList() const {
    QStringList lines;
    for (int i = 0; i < lb_InfoList->count(); ++i)
        lines << lb_InfoList->item(i)->text();
    return lines;
}

void TPPFrameInPanel_TranByDate::AddInfoLine(const QString& line) {
    auto* item = new QListWidgetItem(line, lb_InfoList);
    item->setForeground(QColor(Qt::black));
}

void TPPFrameInPanel_TranByDate::ShowDateRange(bool visible) {
    // The controls are switched one by one as well as the box, so the result does not depend on
    // whether the form nests them in it. A control hidden explicitly stays hidden when its parent
    // is shown, so both must be set. The casts give the list one element type.
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(dtp_Begin), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(dtp_End), static_cast<QWidget*>(Label1), static_cast<QWidget*>(MaskEdit1),
                       static_cast<QWidget*>(cxButton1), static_cast<QWidget*>(cxButton2)})
        w->setVisible(visible);
    GroupBox1->setVisible(visible);
}

void TPPFrameInPanel_TranByDate::bt_CloseClick(QObject*) {
    Close();
}

void TPPFrameInPanel_TranByDate::cxButton1Click(QObject* sender) {
    if (OnRetrieve)
        OnRetrieve(sender);
}

void TPPFrameInPanel_TranByDate::cxButton2Click(QObject* sender) {
    if (OnProcess)
        OnProcess(sender);
}

void TPPFrameInPanel_TranByDate::cxButton3Click(QObject*) {
    auto* data = new QMimeData;
    data->setText(GetInfoList().join(QLatin1Char('\n')));
    QVUserInteraction::current().setClipboard(data);
}

void TPPFrameInPanel_TranByDate::cxButton4Click(QObject*) {
    QString path = QVUserInteraction::current().saveFileName(translated(QStringLiteral("另存为")), QString(),
                                                             QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty())
        return;
    // "report" becomes "report.txt", while "report.csv" keeps its name.
    if (QFileInfo(path).suffix().isEmpty()) // the default suffix of the filter
        path += QStringLiteral(".txt");
    QFile file(path);
    // Opened without the Text flag, so the CR LF pairs below reach the disk unchanged on any
    // platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("无法写入文件:") + path);
    QByteArray bytes;
    for (const QString& line : GetInfoList())
        bytes += qv::toGB(line) + "\r\n";
    // write gives -1 or a short count on failure. The flush brings out errors of buffered data
    // here, where they can still be raised, before close, whose outcome is not looked at. An empty
    // list passes with 0 bytes and leaves an empty file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("无法写入文件:") + path);
    file.close();
    QVUserInteraction::current().messageBox(QStringLiteral("信息已保存到文件:") + path, QStringLiteral("系统信息"), 0);
}
