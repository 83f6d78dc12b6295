/*
 * Lays out the plan's page and looks after the message list, which it can clear or write to a
 * file. The task grid host and the tabs stand empty at first, apart from the message tab; the
 * service binds the grid and inserts the indicators' tabs when the plan opens.
 */
#include "client/edit/opp/TPPFrameDomainOpPlan.h"

#include "client/base/kernel/PPMarketplace.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TPPFrameDomainOpPlan::TPPFrameDomainOpPlan() {
    setObjectName(QStringLiteral("TPPFrameDomainOpPlan"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxSplitter2 = new QSplitter(Qt::Horizontal, this);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    gridOpTask = new QWidget(cxSplitter2);
    gridOpTask->setObjectName(QStringLiteral("gridOpTask"));
    gridOpTask->setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    pgInfo = new QTabWidget(cxSplitter2);
    pgInfo->setObjectName(QStringLiteral("pgInfo"));
    cxSplitter2->addWidget(gridOpTask);
    cxSplitter2->addWidget(pgInfo);
    // Extra width goes to the task grid, while the tabs keep theirs until the user moves the
    // splitter.
    cxSplitter2->setStretchFactor(0, 1);
    cxSplitter2->setStretchFactor(1, 0);
    cxSplitter2->setSizes({600, 349});
    layout->addWidget(cxSplitter2);

    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto* tabLayout = new QVBoxLayout(cxTabSheet1);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    Panel1 = new QWidget(cxTabSheet1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(33);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 3, 4, 3);
    cxButton2 = new QPushButton(QStringLiteral("另存为(&S)"), Panel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton1 = new QPushButton(QStringLiteral("清除(&C)"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    panelLayout->addWidget(cxButton2);
    panelLayout->addWidget(cxButton1);
    panelLayout->addStretch();
    tabLayout->addWidget(Panel1);
    memMsg = new QPlainTextEdit(cxTabSheet1);
    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setReadOnly(true);
    tabLayout->addWidget(memMsg, 1);
    // Added before any indicator; the service relies on this tab staying the last one when it
    // inserts, removes and selects tabs.
    pgInfo->addTab(cxTabSheet1, QStringLiteral("消息"));

    connect(cxButton1, &QPushButton::clicked, this, PPUserAction([this] { memMsg->clear(); }));
    connect(cxButton2, &QPushButton::clicked, this, PPUserAction([this] { SaveMessages(); }));
}

bool TPPFrameDomainOpPlan::SaveMessages() {
    QString name = QVUserInteraction::current().saveFileName(QStringLiteral("将消息保存为"), QString(),
                                                             QStringLiteral("文本文件 (*.txt)"));
    if (name.isEmpty())
        return false;
    // Whatever follows the last dot counts as a suffix: "plan" becomes "plan.txt", but "plan.2"
    // stays as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("无法写入文件") + name);
    const QString text = memMsg->toPlainText();
    file.write(text.toUtf8());
    // toPlainText puts no line break after the last line, so one is added to end it. An empty list
    // gives an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        file.write("\n");
    return true;
}
