/*
 * Brings entity definitions from XML files into one enterprise's server and from there to files or
 * the development cloud, and runs SQL typed or loaded into a text box. Both lists work alike:
 * entities are read as XML, shown one row each, sorted and ticked, and the ticked codes in column
 * 0 drive the import and export. The definitions are fetched only when needed: import reads the
 * file again, export asks the server code by code. Errors leave as exceptions, so a closing notice
 * appears only when the work got through.
 */
#include "client/model/designer/TPPEntityImportExporter.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// QHeaderView emits sectionClicked only for clickable sections, and that signal starts the sorting
// done in sortList(); Qt's own sorting stays off.
QTreeWidget* checkList(QWidget* parent, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    return list;
}

// A new row starts unticked, so filling a list again drops the ticks.
QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& texts) {
    auto* row = new QTreeWidgetItem(list, texts);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    return row;
}

void tickAll(QTreeWidget* list, bool ticked) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

// The codes come in the rows' present order, so sorting a list also sets the order in which its
// entities are imported or exported.
QStringList tickedCodes(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << list->topLevelItem(i)->text(0);
    return out;
}

// Each column as wide as its widest text (the code with its check box, the full dates), at
// least 100 pixels.
void widths(QTreeWidget* list) {
    for (int c = 0; c < list->columnCount(); ++c) {
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, std::max(100, list->columnWidth(c)));
    }
}

// The ENTITY children of the element, in document order.
QList<XMLNode> entitiesOf(const XMLNode& root) {
    QList<XMLNode> out;
    for (XMLNode n = root ? root.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && qv::upTrim(n.NodeName()) == QLatin1String("ENTITY"))
            out << n;
    return out;
}

// Codes match without regard to case, and the first match in document order wins. A code that is
// not found gives a null node, which callers must test.
XMLNode entityByCode(const XMLNode& root, const QString& code) {
    for (const XMLNode& e : entitiesOf(root))
        if (qv::trimStr(e.Attributes(QStringLiteral("ecode"))).compare(qv::trimStr(code), Qt::CaseInsensitive) == 0)
            return e;
    return XMLNode();
}

// A whole number of a version column; an empty text is 0, any other text that is no number fails.
int wholeNumber(const QString& text) {
    if (qv::trimStr(text).isEmpty())
        return 0;
    bool ok = false;
    const int n = qv::trimStr(text).toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return n;
}

int sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

void notice(const QString& text) {
    if (Marketplace)
        Marketplace->MessageBoxA(text, 0);
}

void progress(int percent) {
    if (Marketplace)
        Marketplace->SetProgress(percent);
}

} // namespace

// Builds three tabs by hand, for import, export and SQL, and then loads the export list at once.
// That asks the server, so constructing the window can already throw.
TPPEntityImportExporter::TPPEntityImportExporter(QWidget* owner, const QString& enterpriseCode)
    : PPWindow(owner), enterpriseCode_(enterpriseCode) {
    setObjectName(QStringLiteral("PPEntityImportExporter"));
    setWindowTitle(QStringLiteral("PPEntityImportExporter"));
    resize(820, 520);
    auto* outer = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    outer->addWidget(cxPageControl1);

    auto* imp = new QWidget;
    auto* iv = new QVBoxLayout(imp);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(translated(QStringLiteral("导入文件")), imp));
    ed_ImpFileName = new QLineEdit(imp);
    cxButton5 = new QPushButton(QStringLiteral("..."), imp);
    fileRow->addWidget(ed_ImpFileName, 1);
    fileRow->addWidget(cxButton5);
    iv->addLayout(fileRow);
    // The column order matters elsewhere: tickedCodes() reads the code from column 0, and
    // clb_ImpCompare() treats 3 and 4 as versions and 5 and 7 as dates. A column added in between
    // means changing those numbers.
    clb_Imp = checkList(imp, {translated(QStringLiteral("实体代码")), translated(QStringLiteral("实体名称")),
                              translated(QStringLiteral("当前实体名称")), translated(QStringLiteral("版本")),
                              translated(QStringLiteral("当前实体版本")), translated(QStringLiteral("更改日期")),
                              translated(QStringLiteral("更改人")), translated(QStringLiteral("创建日期")),
                              translated(QStringLiteral("创建人"))});
    iv->addWidget(clb_Imp, 1);
    auto* impButtons = new QHBoxLayout;
    cxButton1 = new QPushButton(translated(QStringLiteral("全选(&A)")), imp);
    cxButton3 = new QPushButton(translated(QStringLiteral("清除(&C)")), imp);
    cxButton11 = new QPushButton(translated(QStringLiteral("导入(&I)")), imp);
    impButtons->addWidget(cxButton1);
    impButtons->addWidget(cxButton3);
    impButtons->addStretch();
    impButtons->addWidget(cxButton11);
    iv->addLayout(impButtons);
    cxPageControl1->addTab(imp, translated(QStringLiteral("导入实体")));

    auto* exp = new QWidget;
    auto* ev = new QVBoxLayout(exp);
    clb_Exp = checkList(exp, {translated(QStringLiteral("实体代码")), translated(QStringLiteral("实体名称")),
                              translated(QStringLiteral("版本")), translated(QStringLiteral("开发云版本")),
                              translated(QStringLiteral("更改日期")), translated(QStringLiteral("更改人")),
                              translated(QStringLiteral("创建日期")), translated(QStringLiteral("创建人"))});
    ev->addWidget(clb_Exp, 1);
    auto* expButtons = new QHBoxLayout;
    cxButton13 = new QPushButton(translated(QStringLiteral("刷新")), exp);
    cxButton6 = new QPushButton(translated(QStringLiteral("全选(&A)")), exp);
    cxButton7 = new QPushButton(translated(QStringLiteral("清除(&C)")), exp);
    cxButton12 = new QPushButton(translated(QStringLiteral("导出(&I)")), exp);
    btDevUpgrade = new QPushButton(translated(QStringLiteral("开发同步")), exp);
    expButtons->addWidget(cxButton13);
    expButtons->addWidget(cxButton6);
    expButtons->addWidget(cxButton7);
    expButtons->addStretch();
    expButtons->addWidget(cxButton12);
    expButtons->addWidget(btDevUpgrade);
    ev->addLayout(expButtons);
    cxPageControl1->addTab(exp, translated(QStringLiteral("导出实体")));

    auto* sql = new QWidget;
    auto* sv = new QVBoxLayout(sql);
    auto* sqlRow = new QHBoxLayout;
    sqlRow->addWidget(new QLabel(translated(QStringLiteral("SQL文件")), sql));
    ed_SQLFileName = new QLineEdit(sql);
    cxButton8 = new QPushButton(QStringLiteral("..."), sql);
    sqlRow->addWidget(ed_SQLFileName, 1);
    sqlRow->addWidget(cxButton8);
    sv->addLayout(sqlRow);
    cxMemo1 = new QPlainTextEdit(sql);
    cxMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxMemo1->setTabChangesFocus(false);
    sv->addWidget(cxMemo1, 1);
    auto* sqlButtons = new QHBoxLayout;
    cxButton9 = new QPushButton(translated(QStringLiteral("另存为(&S)")), sql);
    cxButton10 = new QPushButton(translated(QStringLiteral("执行(&E)")), sql);
    sqlButtons->addStretch();
    sqlButtons->addWidget(cxButton9);
    sqlButtons->addWidget(cxButton10);
    sv->addLayout(sqlButtons);
    cxPageControl1->addTab(sql, translated(QStringLiteral("执行SQL语句")));

    cxButton2 = new QPushButton(translated(QStringLiteral("关闭(&C)")), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cxButton2);
    outer->addLayout(bottom);

    connect(cxButton2, &QPushButton::clicked, this, &QDialog::close);
    onAction(cxButton5, &QPushButton::clicked, [this] {
        // A cancelled dialog gives no names and leaves the path and the list as they were.
        const QStringList names = QVUserInteraction::current().openFiles(QString(), ed_ImpFileName->text(), false);
        if (names.isEmpty())
            return;
        ed_ImpFileName->setText(names.first());
        ListImportFile();
    });
    onAction(cxButton1, &QPushButton::clicked, [this] { tickAll(clb_Imp, true); });
    onAction(cxButton3, &QPushButton::clicked, [this] { tickAll(clb_Imp, false); });
    onAction(cxButton11, &QPushButton::clicked, [this] { ImportEntities(); });
    onAction(cxButton13, &QPushButton::clicked, [this] { ListEntities(); });
    onAction(cxButton6, &QPushButton::clicked, [this] { tickAll(clb_Exp, true); });
    onAction(cxButton7, &QPushButton::clicked, [this] { tickAll(clb_Exp, false); });
    onAction(cxButton12, &QPushButton::clicked, [this] { ExportEntities(); });
    onAction(btDevUpgrade, &QPushButton::clicked, [this] { btDevUpgradeClick(); });
    onAction(cxButton8, &QPushButton::clicked, [this] {
        const QStringList names = QVUserInteraction::current().openFiles(QString(), ed_SQLFileName->text(), false);
        if (names.isEmpty())
            return;
        ed_SQLFileName->setText(names.first());
        QFile file(names.first());
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("文件不存在:") + names.first());
        cxMemo1->setPlainText(QString::fromUtf8(file.readAll()));
    });
    onAction(cxButton9, &QPushButton::clicked, [this] {
        const QString name = QVUserInteraction::current().saveFileName(QString(), ed_SQLFileName->text(), QString());
        if (name.isEmpty())
            return;
        ed_SQLFileName->setText(name);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("文件不能写入:") + name);
        file.write(cxMemo1->toPlainText().toUtf8());
    });
    onAction(cxButton10, &QPushButton::clicked, [this] { ExecuteSQL(); });
    // sectionClicked passes the column's logical index, which stays the same when the user drags
    // columns about, so the compares still read the right texts.
    onAction(clb_Imp->header(), &QHeaderView::sectionClicked, [this](int c) { clb_ImpColumnClick(c); });
    onAction(clb_Exp->header(), &QHeaderView::sectionClicked, [this](int c) { clb_ExpColumnClick(c); });

    // Decided once, when the window is built; btDevUpgradeClick() asks again before it sends
    // anything.
    btDevUpgrade->setEnabled(Marketplace && Marketplace->hasSrp(enterpriseCode_));
    cxPageControl1->setCurrentIndex(1);
    ListEntities();
    // The import list has no rows yet, so its columns are sized by their titles.
    widths(clb_Imp);
}

// Only a text of exactly three dotted parts is cut: "1.0.25" gives "25", while "25" and "1.25"
// come back whole. An uncut "1.25" can be listed but makes wholeNumber() throw when the import
// list is sorted by that column.
QString TPPEntityImportExporter::VersionText(const QString& typecurver) {
    const QStringList parts = typecurver.split(QLatin1Char('.'));
    return parts.size() == 3 ? parts.at(2) : typecurver;
}

QString TPPEntityImportExporter::eriOf(const QString& code) const {
    return PCTools::GetERIFromPart(enterpriseCode_, code, QString());
}

void TPPEntityImportExporter::ListImportFile() {
    const QString name = qv::trimStr(ed_ImpFileName->text());
    if (!QFileInfo::exists(name))
        throw Exception(QStringLiteral("文件不存在:") + name);
    PCXML file;
    file.LoadFromFile(name);
    // One reply with the current entities serves all rows, and it is fetched before the list is
    // cleared, so an exception up to here leaves the old rows in place.
    const PCXML current(PPEnterpriseServer::of(enterpriseCode_).GetFacade()->GetEntitys());
    clb_Imp->clear();
    for (const XMLNode& e : entitiesOf(file.DocumentElement())) {
        const QString code = e.Attributes(QStringLiteral("ecode"));
        // Null where the server lacks the code; the columns for the current name and version then
        // stay empty, which shows the entity as new.
        const XMLNode now = entityByCode(current.DocumentElement(), code);
        addRow(clb_Imp,
               {code, e.Attributes(QStringLiteral("ename")), now ? now.Attributes(QStringLiteral("ename")) : QString(),
                VersionText(e.Attributes(QStringLiteral("typecurver"))),
                now ? VersionText(now.Attributes(QStringLiteral("typecurver"))) : QString(),
                e.Attributes(QStringLiteral("modifytime")), e.Attributes(QStringLiteral("modifyby")),
                e.Attributes(QStringLiteral("createtime")), e.Attributes(QStringLiteral("createby"))});
    }
    sortList(clb_Imp);
    widths(clb_Imp);
}

// Works from the ticks in the list but from the contents of the file as it is now, not as it was
// when listed. Entities are stored one call at a time; if a call throws, the loop ends there, the
// earlier calls are not taken back here and no notice appears.
void TPPEntityImportExporter::ImportEntities() {
    const QString name = qv::trimStr(ed_ImpFileName->text());
    if (!QFileInfo::exists(name))
        throw Exception(QStringLiteral("文件不存在:") + name);
    PCXML file;
    file.LoadFromFile(name);
    const QStringList codes = tickedCodes(clb_Imp);
    ASAppServer* facade = PPEnterpriseServer::of(enterpriseCode_).GetFacade();
    // The notice counts what was stored and names what the file no longer holds.
    int stored = 0;
    QStringList skipped;
    for (int i = 0; i < codes.size(); ++i) {
        const XMLNode e = entityByCode(file.DocumentElement(), codes.at(i));
        if (!e) {
            skipped << codes.at(i);
            continue;
        }
        facade->SetEntityDef(eriOf(codes.at(i)), e.XML());
        ++stored;
        // Whole-number steps: four codes give 0, 25, 50 and 75, and 100 follows only after the
        // loop. The division cannot meet a zero, since the loop does not run without codes.
        progress(i * 100 / int(codes.size()));
    }
    progress(100);
    QString text =
        QStringLiteral("数据导入完毕,共导入 ") + QString::number(stored) + QStringLiteral("个实体从文件") + name;
    if (!skipped.isEmpty())
        text += QStringLiteral(",文件中没有:") + skipped.join(QLatin1Char(','));
    notice(text);
}

void TPPEntityImportExporter::ListEntities() {
    const PCXML current(PPEnterpriseServer::of(enterpriseCode_).GetFacade()->GetEntitys());
    const QString cloud = Marketplace && Marketplace->hasSrp(enterpriseCode_)
                              ? Marketplace->HttpCallSrpMetaInfo(enterpriseCode_)
                              : QString();
    QJsonObject versions;
    if (!qv::trimStr(cloud).isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(cloud.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw Exception(QStringLiteral("错误参数格式") + cloud);
        versions = doc.object();
    }
    // Cleared only now, so an exception from the server or cloud call, or a reply that is not
    // JSON, keeps the rows shown before.
    clb_Exp->clear();
    for (const XMLNode& e : entitiesOf(current.DocumentElement())) {
        const QString code = e.Attributes(QStringLiteral("ecode"));
        const QString version = VersionText(e.Attributes(QStringLiteral("typecurver")));
        // The reply is read as an object that maps a code to its version, given as text or number.
        // The key must match exactly, case included, unlike in entityByCode().
        const QJsonValue v = versions.value(code);
        QString theirs = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
        // With "25" on the server, a cloud value of 25 shows as "25", 24 as "*24" and a missing
        // one as a lone "*". If both are empty there is no star.
        if (qv::trimStr(theirs).compare(qv::trimStr(version), Qt::CaseInsensitive) != 0)
            theirs.prepend(QLatin1Char('*'));
        addRow(clb_Exp, {code, e.Attributes(QStringLiteral("ename")), version, theirs,
                         e.Attributes(QStringLiteral("modifytime")), e.Attributes(QStringLiteral("modifyby")),
                         e.Attributes(QStringLiteral("createtime")), e.Attributes(QStringLiteral("createby"))});
    }
    sortList(clb_Exp);
    widths(clb_Exp);
}

// Puts the definitions directly under an ENTERPRISE root, the level at which entitiesOf() looks
// when a file is imported. An empty list of codes gives the bare root. The caller owns the
// document.
std::unique_ptr<PCXML> TPPEntityImportExporter::exchangeDocument(const QStringList& codes) const {
    auto doc = std::make_unique<PCXML>(QStringLiteral("<ENTERPRISE/>"));
    ASAppServer* facade = PPEnterpriseServer::of(enterpriseCode_).GetFacade();
    for (int i = 0; i < codes.size(); ++i) {
        PCXML::AddNode(doc->DocumentElement(), facade->getEntityDef(eriOf(codes.at(i))));
        progress(i * 100 / int(codes.size()));
    }
    progress(100);
    return doc;
}

void TPPEntityImportExporter::ExportEntities() {
    const QString name = QVUserInteraction::current().saveFileName(QString(), QString(), QString());
    // A cancelled dialog answers nothing at all.
    if (name.isEmpty())
        return;
    // Only a name made of blanks gets this far and fails.
    if (qv::trimStr(name).isEmpty())
        throw Exception(QStringLiteral("必须提供文件名"));
    // The answer 7 keeps the file and ends the export; with another answer, or without a
    // Marketplace to ask, the export goes on.
    if (QFileInfo::exists(name) && Marketplace &&
        Marketplace->MessageBoxA(QStringLiteral("是否覆盖文件") + name, 4) == 7)
        return;
    // Having no ticks is not an error: a document without entities is saved and the notice counts
    // 0.
    const QStringList codes = tickedCodes(clb_Exp);
    exchangeDocument(codes)->SaveToFile(name);
    notice(QStringLiteral("数据导出完毕,共导出 ") + QString::number(codes.size()) + QStringLiteral("个实体到文件") +
           name);
}

void TPPEntityImportExporter::btDevUpgradeClick() {
    if (!Marketplace || !Marketplace->hasSrp(enterpriseCode_))
        return;
    const QStringList codes = tickedCodes(clb_Exp);
    // reloadSrp() decides what is sent: just the codes, such as "A01,B02", or the whole document
    // as text. Only the chosen branch is evaluated, so in the first case no definitions are
    // fetched from the server.
    const QString text = Marketplace->reloadSrp(enterpriseCode_) ? codes.join(QLatin1Char(','))
                                                                 : exchangeDocument(codes)->documentText();
    Marketplace->HttpCallSrpUpdateMeta(enterpriseCode_, text, true);
    notice(QStringLiteral("数据导出完毕,共导出 ") + QString::number(codes.size()) + QStringLiteral("个实体到开发云"));
}

void TPPEntityImportExporter::ExecuteSQL() {
    // Takes what stands in the memo, not the file named above it, so unsaved edits count. The
    // script goes to the server as one text, with no question asked first.
    const QString script = qv::trimStr(cxMemo1->toPlainText());
    if (script.isEmpty())
        throw Exception(QStringLiteral("没有指定SQL"));
    PPEnterpriseServer::of(enterpriseCode_).GetFacade()->ExeSQL(script);
    notice(QStringLiteral("SQL语句成功执行完毕"));
}

// The direction belongs to the list, not to the column, and turns with each click. If column 1 was
// just sorted ascending, a click on column 2 sorts descending.
void TPPEntityImportExporter::clb_ImpColumnClick(int column) {
    impColumn_ = column;
    impAscending_ = !impAscending_;
    sortList(clb_Imp);
}

void TPPEntityImportExporter::clb_ExpColumnClick(int column) {
    expColumn_ = column;
    expAscending_ = !expAscending_;
    sortList(clb_Exp);
}

int TPPEntityImportExporter::clb_ImpCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const {
    const QString x = a->text(impColumn_);
    const QString y = b->text(impColumn_);
    int result;
    if (impColumn_ == 3 || impColumn_ == 4) {
        result = wholeNumber(x) - wholeNumber(y);
    } else if (impColumn_ == 5 || impColumn_ == 7) {
        // Dates a ten-thousandth of a day apart are equal.
        result = sign(std::trunc((PCTools::StringToDateTime(x) - PCTools::StringToDateTime(y)) * 10000));
    } else {
        result = x.compare(y, Qt::CaseInsensitive);
    }
    return impAscending_ ? result : -result;
}

// Columns compare as text here, versions included, so "10" comes before "9". A starred version
// such as "*24" is not a number and would make wholeNumber() throw.
int TPPEntityImportExporter::clb_ExpCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const {
    const int result = a->text(expColumn_).compare(b->text(expColumn_), Qt::CaseInsensitive);
    return expAscending_ ? result : -result;
}

// Taking the rows out leaves this method responsible for them until they are added back, so both
// ways out must do that. The ticks live in the items and survive the trip.
void TPPEntityImportExporter::sortList(QTreeWidget* list) {
    QList<QTreeWidgetItem*> rows;
    while (list->topLevelItemCount() > 0)
        rows << list->takeTopLevelItem(0);
    // A failing compare (a version that is no number) leaves the rows as they were.
    QList<QTreeWidgetItem*> sorted = rows;
    try {
        // The stable sort keeps rows that compare equal in their former order: sorting by name and
        // then by version leaves the names in order within one version.
        std::stable_sort(sorted.begin(), sorted.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return (list == clb_Imp ? clb_ImpCompare(a, b) : clb_ExpCompare(a, b)) < 0;
        });
    } catch (...) {
        list->addTopLevelItems(rows);
        throw;
    }
    list->addTopLevelItems(sorted);
}
