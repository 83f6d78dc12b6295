// The data areas tab of the rights manager: a data area picked or typed by its code, the tree of
// the enterprise's entities and reports, and per node the read and write rights (all rows, no
// row, or the rows of a condition entered in the query-condition dialog). The definition is
// edited in memory and stored whole through the enterprise's server object, which holds every
// call to the administrators and the sessions granted "DATAAREA".
#include "client/base/rights/TPPRightMngr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kReadCaption = QStringLiteral("读授权");
const QString kWriteCaption = QStringLiteral("写授权(修改删除)");

// The element children of a node, in order (the list document is read by position).
QList<XMLNode> elementsOf(const XMLNode& node) {
    QList<XMLNode> out;
    if (!node)
        return out;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement())
            out << child;
    return out;
}

bool sameText(const QString& a, const QString& b) {
    return qv::trimStr(a).compare(qv::trimStr(b), Qt::CaseInsensitive) == 0;
}

// Checks the radio button of a stored rights TYPE: 0 none, 1 all, 2 conditional; any other
// number leaves "全部" checked.
void checkType(const XMLNode& rights, QRadioButton* none, QRadioButton* all, QRadioButton* conditional) {
    if (!rights)
        return;
    bool ok = false;
    const int type = qv::trimStr(rights.Attributes(QStringLiteral("TYPE"))).toInt(&ok);
    if (!ok)
        return;
    if (type == 0)
        none->setChecked(true);
    else if (type == 1)
        all->setChecked(true);
    else if (type == 2)
        conditional->setChecked(true);
}

QString checkedType(const QRadioButton* none, const QRadioButton* conditional) {
    if (none->isChecked())
        return QStringLiteral("0");
    if (conditional->isChecked())
        return QStringLiteral("2");
    return QStringLiteral("1");
}

// The lines of a COLSFILTER element: per column row its name, operator and value, followed by
// the logical word unless the row is the element's last child. With emptyLine a row without a
// value gives an empty line instead.
QStringList columnLines(const XMLNode& filter, const PCDataSet* dataSet, bool emptyLine) {
    QStringList lines;
    if (!filter)
        return lines;
    const int count = filter.ChildCount();
    for (int i = 0; i < count; ++i) {
        const XMLNode row = filter.Child(i);
        if (qv::upTrim(row.NodeName()) != QLatin1String("COL"))
            continue;
        const QString value = row.Attributes(QStringLiteral("VALUE"));
        if (emptyLine && qv::trimStr(value).isEmpty()) {
            lines << QString();
            continue;
        }
        QString line = dataSet->GetColAtt(row.Attributes(QStringLiteral("CODE")), QStringLiteral("NAME")) +
                       QLatin1Char(' ') + row.Attributes(QStringLiteral("OP")) + QLatin1Char(' ') + value;
        if (i < count - 1)
            line += QLatin1Char(' ') + row.Attributes(QStringLiteral("LOGICOP"));
        lines << line;
    }
    return lines;
}

} // namespace

void TPPRightMngr::CreateDataAreaTab() {
    // The code stays as typed: no completion from the list, no entry added on Enter.
    DataAreaCode->setCompleter(nullptr);
    gb_Read->setTitle(kReadCaption);
    gb_Write->setTitle(kWriteCaption);
    DataAreaSplitter->setStretchFactor(0, 2);
    DataAreaSplitter->setStretchFactor(1, 3);

    BindButton(cxButton7, daSave);
    BindButton(cxButton8, daDelete);
    onAction(daSave, &QAction::triggered, [this] { daSaveExecute(); });
    onAction(daDelete, &QAction::triggered, [this] { daDeleteExecute(); });
    onAction(DataAreaCode, &QComboBox::editTextChanged, [this] { DataAreaCodeChange(); });
    onAction(TreeView1, &QTreeWidget::currentItemChanged, [this] { TreeView1Change(); });
    for (QRadioButton* read : {rb_Read0, rb_Read1, rb_Read2})
        onAction(read, &QRadioButton::clicked, [this] { SetReadType(); });
    for (QRadioButton* write : {rb_Write0, rb_Write1, rb_Write2})
        onAction(write, &QRadioButton::clicked, [this] { SetWriteType(); });
    onAction(cxButton10, &QPushButton::clicked, [this] { Button4Click(); });
    onAction(cxButton11, &QPushButton::clicked, [this] { Button5Click(); });
}

void TPPRightMngr::LoadDataAreas() {
    // The login tab's choice is kept by the data area's ID, as the list may have changed.
    QString rememberedID;
    const QList<XMLNode> before = elementsOf(DataAreasDoc->DocumentElement());
    if (cb_DataArea && cb_DataArea->currentIndex() > 0 && cb_DataArea->currentIndex() - 1 < before.size())
        rememberedID = before[cb_DataArea->currentIndex() - 1].Attributes(QStringLiteral("ID"));

    const QString answer = Server().GetDataAreas();
    if (!qv::trimStr(answer).isEmpty())
        DataAreasDoc->LoadFromXML(answer);
    const QList<XMLNode> areas = elementsOf(DataAreasDoc->DocumentElement());

    // Rebuilding the lists is no change of the code typed or of the login's data area.
    const QSignalBlocker codeBlocker(DataAreaCode);
    const QString typed = DataAreaCode->currentText();
    DataAreaCode->clear();
    for (const XMLNode& area : areas)
        DataAreaCode->addItem(area.Attributes(QStringLiteral("CODE")));
    DataAreaCode->setCurrentIndex(-1);
    DataAreaCode->setEditText(typed);

    if (!cb_DataArea)
        return;
    const QSignalBlocker loginBlocker(cb_DataArea);
    cb_DataArea->clear();
    cb_DataArea->addItem(QString());
    for (const XMLNode& area : areas)
        cb_DataArea->addItem(area.Attributes(QStringLiteral("CODE")) + QLatin1Char('(') +
                             area.Attributes(QStringLiteral("NAME")) + QLatin1Char(')'));
    int selected = -1;
    if (!rememberedID.isEmpty())
        for (int i = 0; i < areas.size(); ++i)
            if (sameText(areas[i].Attributes(QStringLiteral("ID")), rememberedID)) {
                selected = i + 1;
                break;
            }
    cb_DataArea->setCurrentIndex(selected);
}

void TPPRightMngr::AddDataAreaNodes() {
    ForgetDefinitions(TreeView1);
    TreeView1->clear();
    const std::function<void(QTreeWidgetItem*, const XMLNode&)> addNode = [&](QTreeWidgetItem* item,
                                                                              const XMLNode& node) {
        SetDefinitionOf(item, node);
        item->setIcon(0, ImageList1.value(DefinitionImage(node)));
        for (const XMLNode& child : elementsOf(node)) {
            auto* childItem = new QTreeWidgetItem(item, {Tr(child.Attributes(QStringLiteral("LABEL")), true)});
            addNode(childItem, child);
        }
    };
    auto* root = new QTreeWidgetItem(TreeView1, {EnterpriseName()});
    const XMLNode package = RightPackageNode();
    if (package)
        addNode(root, package);
    else
        root->setIcon(0, ImageList1.value(4));
    TreeView1->expandAll();
}

void TPPRightMngr::DataAreaCodeChange() {
    CurDataAreaID.clear();
    DataAreaName->clear();
    const QString code = qv::trimStr(DataAreaCode->currentText());
    bool found = false;
    if (!code.isEmpty())
        for (const XMLNode& area : elementsOf(DataAreasDoc->DocumentElement()))
            if (sameText(area.Attributes(QStringLiteral("CODE")), code)) {
                CurDataAreaID = area.Attributes(QStringLiteral("ID"));
                DataAreaName->setText(area.Attributes(QStringLiteral("NAME")));
                found = true;
                break;
            }
    // A new code can be saved at once.
    DataAreaChanged = !code.isEmpty() && !found;
    LoadDataAreaDef();
}

void TPPRightMngr::LoadDataAreaDef() {
    if (CurDataAreaID.isEmpty())
        DataAreaDoc->LoadFromXML(QStringLiteral("<DATAAREA/>"));
    else
        DataAreaDoc->LoadFromXML(Server().GetDataAreaInfo(CurDataAreaID));
    ShowDataAreaNode();
}

void TPPRightMngr::TreeView1Change() {
    const XMLNode node = DefinitionOf(TreeView1->currentItem());
    if (!node || qv::upTrim(node.NodeName()) == QLatin1String("PACKAGE") || node == CurDataAreaNode)
        return;
    // Settings belong to a stored data area: until the first save the node is not taken.
    if (!CurDataAreaID.isEmpty())
        CurDataAreaNode = node;
    ShowDataAreaNode();
}

void TPPRightMngr::ShowDataAreaNode() {
    // The radio buttons are set below: their click handlers must store nothing meanwhile.
    ShowingDone = false;
    try {
        gb_Read->setTitle(kReadCaption);
        gb_Write->setTitle(kWriteCaption);
        mem_Read->clear();
        mem_Write->clear();
        rb_Read1->setChecked(true);
        rb_Write1->setChecked(true);
        if (CurDataAreaNode) {
            const QString code = CurDataAreaNode.Attributes(QStringLiteral("CODE"));
            const QString label = Tr(CurDataAreaNode.Attributes(QStringLiteral("LABEL")), true);
            const QString eri = CurDataAreaNode.Attributes(QStringLiteral("ERI"));
            gb_Read->setTitle(label + QStringLiteral("::") + kReadCaption);
            gb_Write->setTitle(label + QStringLiteral("::") + kWriteCaption);
            // The node's data set names the parameters and columns of the conditions.
            const std::unique_ptr<PPDomainDataSetSvr> service =
                PPDomainDataSetSvr::CreateOf(PCTools::GetFullERI(EnterpriseCode, eri));
            const PCDataSet* dataSet = service->GetDataSet();
            checkType(DataAreaDoc->GetSubNode(code + QStringLiteral(".READ")), rb_Read0, rb_Read1, rb_Read2);
            if (IsReportNode(CurDataAreaNode)) {
                Panel6->hide();
                QStringList lines;
                for (const XMLNode& row : elementsOf(DataAreaDoc->GetSubNode(code + QStringLiteral(".READ.PARAMS")))) {
                    if (qv::upTrim(row.NodeName()) != QLatin1String("PARAM"))
                        continue;
                    const QString value = qv::trimStr(row.Attributes(QStringLiteral("VALUE")));
                    if (value.isEmpty())
                        continue;
                    lines << dataSet->GetParamsNode(row.Attributes(QStringLiteral("CODE")))
                                     .Attributes(QStringLiteral("NAME")) +
                                 QStringLiteral(" = ") + value;
                }
                if (!lines.isEmpty())
                    mem_Read->setPlainText(lines.join(QLatin1Char('\n')));
            } else {
                Panel6->show();
                if (auto* right = qobject_cast<QSplitter*>(Panel6->parentWidget())) {
                    const int height = right->height();
                    right->setSizes({height - height / 2, height / 2});
                }
                const QStringList readLines =
                    columnLines(DataAreaDoc->GetSubNode(code + QStringLiteral(".READ.COLSFILTER")), dataSet, false);
                if (!readLines.isEmpty())
                    mem_Read->setPlainText(readLines.join(QLatin1Char('\n')));
                checkType(DataAreaDoc->GetSubNode(code + QStringLiteral(".WRITE")), rb_Write0, rb_Write1, rb_Write2);
                const QStringList writeLines =
                    columnLines(DataAreaDoc->GetSubNode(code + QStringLiteral(".WRITE.COLSFILTER")), dataSet, true);
                if (!writeLines.isEmpty())
                    mem_Write->setPlainText(writeLines.join(QLatin1Char('\n')));
            }
        }
    } catch (...) {
        ShowingDone = true;
        throw;
    }
    ShowingDone = true;
}

void TPPRightMngr::SetReadType() {
    if (!ShowingDone || CurDataAreaID.isEmpty() || !CurDataAreaNode)
        return;
    const QString code = CurDataAreaNode.Attributes(QStringLiteral("CODE"));
    DataAreaDoc->GetNodeByPath(code + QStringLiteral(".READ"))
        .SetAttribute(QStringLiteral("TYPE"), checkedType(rb_Read0, rb_Read2));
    DataAreaChanged = true;
}

void TPPRightMngr::SetWriteType() {
    if (!ShowingDone || CurDataAreaID.isEmpty() || !CurDataAreaNode)
        return;
    const QString code = CurDataAreaNode.Attributes(QStringLiteral("CODE"));
    DataAreaDoc->GetNodeByPath(code + QStringLiteral(".WRITE"))
        .SetAttribute(QStringLiteral("TYPE"), checkedType(rb_Write0, rb_Write2));
    DataAreaChanged = true;
}

namespace {

// The condition element of a group, found or made for the dialog; one made here and left empty
// by a cancelled dialog is taken out again, so that cancelling leaves the definition as it was.
template <typename F> void editConditionAt(PCXML& doc, const QString& path, F&& edit) {
    const bool existed = bool(doc.GetSubNode(path));
    edit(doc.GetNodeByPath(path));
    if (existed)
        return;
    const XMLNode made = doc.GetSubNode(path);
    if (made && !made.HasChildNodes() && made.AttributeCount() == 0)
        made.ParentNode().RemoveChild(made);
}

} // namespace

void TPPRightMngr::EditReadCondition() {
    if (CurDataAreaID.isEmpty() || !CurDataAreaNode || !rb_Read2->isChecked())
        return;
    const bool report = IsReportNode(CurDataAreaNode);
    const QString path = CurDataAreaNode.Attributes(QStringLiteral("CODE")) +
                         (report ? QStringLiteral(".READ.PARAMS") : QStringLiteral(".READ.COLSFILTER"));
    editConditionAt(*DataAreaDoc, path, [&](const XMLNode& stored) { EditCondition(stored, report); });
}

void TPPRightMngr::EditWriteCondition() {
    if (CurDataAreaID.isEmpty() || !CurDataAreaNode || !rb_Write2->isChecked())
        return;
    const bool report = IsReportNode(CurDataAreaNode);
    const QString path = CurDataAreaNode.Attributes(QStringLiteral("CODE")) +
                         (report ? QStringLiteral(".WRITE.PARAMS") : QStringLiteral(".WRITE.COLSFILTER"));
    editConditionAt(*DataAreaDoc, path, [&](const XMLNode& stored) { EditCondition(stored, report); });
}

void TPPRightMngr::EditCondition(XMLNode stored, bool report) {
    const std::unique_ptr<PPDomainDataSetSvr> service = PPDomainDataSetSvr::CreateOf(
        PCTools::GetFullERI(EnterpriseCode, CurDataAreaNode.Attributes(QStringLiteral("ERI"))));
    service->SetCurAlias(QStringLiteral("DEFAULT"));
    PCDataSetParams* params = service->GetDataSet()->GetParams();
    if (report) {
        for (const XMLNode& row : elementsOf(stored))
            if (qv::upTrim(row.NodeName()) == QLatin1String("PARAM"))
                params->SetParams(row.Attributes(QStringLiteral("CODE")), row.Attributes(QStringLiteral("VALUE")));
    } else {
        const XMLNode filter = params->Document()->GetNodeByPath(QStringLiteral("ALIAS.COLSFILTER"));
        for (const XMLNode& row : elementsOf(stored))
            filter.AppendCopy(row);
    }
    // Every parameter and column is offered, hidden ones too.
    const QString answer = service->PromptForConditions(true);
    if (qv::trimStr(answer).isEmpty())
        return;
    params->SetParamsStrRetrieve(answer);
    const XMLNode edited =
        params->Document()->GetNodeByPath(report ? QStringLiteral("ALIAS.PARAMS") : QStringLiteral("ALIAS.COLSFILTER"));
    PCXML::ReplaceNode(stored, edited.XML());
    ShowDataAreaNode();
    DataAreaChanged = true;
}

void TPPRightMngr::SaveCurDataArea() {
    const XMLNode root = DataAreaDoc->DocumentElement();
    root.SetAttribute(QStringLiteral("CODE"), qv::trimStr(DataAreaCode->currentText()));
    root.SetAttribute(QStringLiteral("NAME"), qv::trimStr(DataAreaName->text()));
    root.SetAttribute(QStringLiteral("ID"), CurDataAreaID);
    // A refused save leaves the ID and the change flag as they were, so it can be retried.
    QString id = CurDataAreaID;
    Server().SetDataAreaInfo(id, root.XML());
    CurDataAreaID = id;
    LoadDataAreas();
    DataAreaChanged = false;
}

void TPPRightMngr::DeleteCurDataArea() {
    if (qv::trimStr(CurDataAreaID).isEmpty())
        return;
    Server().DeleteDataArea(CurDataAreaID);
    CurDataAreaID.clear();
    {
        const QSignalBlocker blocker(DataAreaCode);
        DataAreaCode->setCurrentIndex(-1);
        DataAreaCode->setEditText(QString());
    }
    DataAreaCodeChange();
    Marketplace->MessageBoxA(QStringLiteral("删除完毕"), 0);
    LoadDataAreas();
}

void TPPRightMngr::daSaveUpdate() {
    daSave->setEnabled(DataAreaChanged);
}

void TPPRightMngr::daDeleteUpdate() {
    daDelete->setEnabled(!CurDataAreaID.isEmpty());
}

void TPPRightMngr::daDeleteExecute() {
    if (Marketplace->MessageBoxA(QStringLiteral("是否删除此记录?"), 1) == 1)
        DeleteCurDataArea();
}
