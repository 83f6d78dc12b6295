/*
 * Lets the user edit the plan's system and personal parameters in two tables. Show loads the
 * stored values into rows, runs the dialog and, on the OK button, has the rows copied back into
 * the requirement's value lists and stored. Rows carry a parameter's NAME while the value lists go
 * by its CODE, and the PARAMS definition links the two. A double click can fetch a value through
 * the attendee lookup when the parameter's definition has an ATTENDEE.
 */
#include "client/edit/opp/TPPOppParams.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace {

QTableWidget* valueList(QWidget* parent, const char* name) {
    auto* list = new QTableWidget(0, 2, parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalHeaderLabels({QStringLiteral("参数类型"), QStringLiteral("参数值")});
    list->setColumnWidth(0, 212);
    list->setColumnWidth(1, 265);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Gives an empty node when there is no attribute definition; the loops over the parameters then
// run zero times.
XMLNode paramsOf(PPDomainOppIReq* requirement) {
    PCAttributeDef* def = requirement->GetAttDef();
    return def ? def->getSubDefNode(QStringLiteral("PARAMS")) : XMLNode();
}

// TYPE is compared trimmed and in upper case, so " sys " matches "SYS"; the type argument itself
// must be given in upper case.
bool isType(const XMLNode& param, const char* type) {
    return param.IsElementNamed("PARAM") && qv::upTrim(param.Attributes(QStringLiteral("TYPE"))) == QLatin1String(type);
}

} // namespace

TPPOppParams::TPPOppParams(PPDomainOppIReq* requirement) : requirement_(requirement) {
    setObjectName(QStringLiteral("TPPOppParams"));
    setWindowTitle(QStringLiteral("作业计划参数设定"));
    resize(520, 360);
    auto* layout = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    vlParam = valueList(cxTabSheet1, "vlParam");
    (new QVBoxLayout(cxTabSheet1))->addWidget(vlParam);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("系统参数"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    vlPersonalParam = valueList(cxTabSheet2, "vlPersonalParam");
    (new QVBoxLayout(cxTabSheet2))->addWidget(vlPersonalParam);
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("个人参数"));
    layout->addWidget(cxPageControl1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);
    connect(cxButton1, &QPushButton::clicked, this, PPUserAction([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, PPUserAction([this] { cxButton2Click(); }));
    connect(vlParam, &QTableWidget::cellDoubleClicked, this, PPUserAction([this] { vlParamDblClick(); }));
    connect(vlPersonalParam, &QTableWidget::cellDoubleClicked, this,
            PPUserAction([this] { vlPersonalParamDblClick(); }));
}

// The rows are filled before exec, which returns only when the dialog is closed; the dialog is
// then destroyed.
void TPPOppParams::Show(PPDomainOppIReq* requirement) {
    auto dialog = std::make_unique<TPPOppParams>(requirement);
    dialog->FormCreate();
    dialog->exec();
}

void TPPOppParams::FormCreate() {
    LoadParamRows();
}

void TPPOppParams::cxButton1Click() {
    // Stored before accept, so that an exception while saving leaves the dialog open with the
    // user's entries.
    SaveParamRows();
    accept();
}

void TPPOppParams::cxButton2Click() {
    // The edits live only in the table cells until SaveParamRows, so closing here drops them.
    reject();
}

void TPPOppParams::vlParamDblClick() {
    // The system values are the enterprise's: nobody but an administrator changes them here.
    if (requirement_->IsAdministrator())
        rowDoubleClicked(vlParam);
}

void TPPOppParams::vlPersonalParamDblClick() {
    rowDoubleClicked(vlPersonalParam);
}

void TPPOppParams::appendRow(QTableWidget* list, const QString& key, const QString& value, bool editable) {
    const int row = list->rowCount();
    list->insertRow(row);
    auto* name = new QTableWidgetItem(key);
    // The name is never editable because RowValue finds the row by it.
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list->setItem(row, 0, name);
    auto* item = new QTableWidgetItem(value);
    item->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                            : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    list->setItem(row, 1, item);
}

// Compares the name exactly and takes the first match, so names must be unique within a table. A
// missing row and an empty cell both give an empty text.
QString TPPOppParams::RowValue(const QTableWidget* list, const QString& key) {
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 0) && list->item(row, 0)->text() == key)
            return list->item(row, 1) ? list->item(row, 1)->text() : QString();
    return QString();
}

void TPPOppParams::LoadParamRows() {
    // Reads the stored values again first, so the dialog starts from what is stored and not from
    // what the plan held in memory.
    requirement_->LoadParams();
    const XMLNode params = paramsOf(requirement_);
    const bool administrator = requirement_->IsAdministrator();
    // One pass for each table. A parameter of another TYPE, such as a hidden one, gets no row. The
    // rows are appended, so the tables must be empty beforehand.
    for (const auto& [type, list, values, editable] :
         {std::tuple{"SYS", vlParam, requirement_->GetSysParams(), administrator},
          std::tuple{"LOGIN", vlPersonalParam, requirement_->GetLoginParams(), true}})
        for (XMLNode c = params ? params.FirstChild() : XMLNode(); c; c = c.NextSibling())
            if (isType(c, type))
                appendRow(list, c.Attributes(QStringLiteral("NAME")),
                          values->GetPropValue(c.Attributes(QStringLiteral("CODE"))), editable);
}

// Reverses LoadParamRows: for CODE "C1" with NAME "Shift", the text in row "Shift" becomes the
// value of "C1". An emptied cell is written as an empty value. The system rows are copied for
// every user, but for others than an administrator they are read-only and come back as loaded.
void TPPOppParams::SaveParamRows() {
    const XMLNode params = paramsOf(requirement_);
    for (const auto& [type, list, values] : {std::tuple{"SYS", vlParam, requirement_->GetSysParams()},
                                             std::tuple{"LOGIN", vlPersonalParam, requirement_->GetLoginParams()}})
        for (XMLNode c = params ? params.FirstChild() : XMLNode(); c; c = c.NextSibling())
            if (isType(c, type))
                values->SetValue(c.Attributes(QStringLiteral("CODE")),
                                 RowValue(list, c.Attributes(QStringLiteral("NAME"))));
    requirement_->SaveParams();
}

void TPPOppParams::rowDoubleClicked(QTableWidget* list) {
    const int row = list->currentRow();
    // currentRow is -1 when no cell is current.
    if (row < 0 || !list->item(row, 0) || !list->item(row, 1))
        return;
    const QString name = list->item(row, 0)->text();
    const QString old = list->item(row, 1)->text();
    QString value = old;
    PromptParamValue(name, value);
    // An empty result or one that differs only in case or outer blanks leaves the cell alone:
    // "a01" is not replaced by "A01".
    if (!value.isEmpty() && qv::upTrim(value) != qv::upTrim(old))
        list->item(row, 1)->setText(value);
}

// Searches the parameters of every TYPE and returns the first whose NAME matches, trimmed and in
// any case. A name used by both a system and a personal parameter would therefore give the same
// definition for both rows.
XMLNode TPPOppParams::GetParamNodeByName(const QString& name) const {
    const XMLNode params = paramsOf(requirement_);
    const QString wanted = qv::upTrim(name);
    for (XMLNode c = params ? params.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (c.IsElementNamed("PARAM") && qv::upTrim(c.Attributes(QStringLiteral("NAME"))) == wanted)
            return c;
    throw PCException(etError, requirement_->GetERI(), QStringLiteral("TPPOppParams"),
                      QStringLiteral("错误参数定义") + name);
}

// Changes value only when the lookup gives a non-blank answer; on each earlier return the caller's
// text stands.
void TPPOppParams::PromptParamValue(const QString& name, QString& value) {
    const XMLNode param = GetParamNodeByName(name);
    XMLNode attendee;
    for (XMLNode c = param.FirstChild(); c && !attendee; c = c.NextSibling())
        if (c.IsElementNamed("ATTENDEE"))
            attendee = c;
    // A parameter without ATTENDEE has no lookup; its value is typed into the cell.
    if (!attendee)
        return;
    const QString eriText = attendee.Attributes(QStringLiteral("ERI"));
    const QString action = attendee.Attributes(QStringLiteral("ACTION"));
    const QString valueName = attendee.Attributes(QStringLiteral("VALUE"));
    // Both flags count only as written exactly.
    const bool autoFresh = attendee.Attributes(QStringLiteral("AUTOFRESH")) == QLatin1String("TRUE");
    const bool several = attendee.Attributes(QStringLiteral("MUTISELECT")) == QLatin1String("TRUE");
    if (eriText.isEmpty() || action.isEmpty() || valueName.isEmpty())
        return;
    const QString eri = PCTools::GetFullERI(requirement_->GetERI(), eriText);
    PCValueList params;
    // The lookup receives the present value under the name it is to answer for.
    params.SetValue(valueName, value);
    // Each CODECOL passes one more parameter to the lookup: VALUE names the row to read, ATTPARAM
    // the name it is passed under. The text comes from the table, so edits not yet stored count
    // too.
    for (XMLNode c = attendee.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("CODECOL"))
            continue;
        // Always from the system parameters, also for a personal row.
        const QString given = RowValue(vlParam, c.Attributes(QStringLiteral("VALUE")));
        // An empty value stops the lookup only if REQUIRED is exactly "TRUE"; otherwise the empty
        // text is passed on.
        if (given.isEmpty() && c.Attributes(QStringLiteral("REQUIRED")) == QLatin1String("TRUE"))
            throw PCException(etError, requirement_->GetERI(), QStringLiteral("TPPOppParams"),
                              QStringLiteral("输入不完全"));
        params.SetValue(c.Attributes(QStringLiteral("ATTPARAM")), given);
    }
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* lookup = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!lookup)
        throw Exception(QStringLiteral("没有参与属性服务"));
    QString answer;
    QString mapping;
    lookup->prompt(eri, action, &params, valueName, autoFresh, answer, several, mapping, QString(), true, QString(),
                   nullptr, nullptr, false);
    // A blank answer must not wipe the value already there.
    if (qv::trimStr(answer).isEmpty())
        return;
    if (several) {
        // Several choices arrive as "A~B"; they are split at "~", and the separator is switched to
        // a comma before the quoted list is taken as the value.
        PCStringList items(answer, QStringLiteral("~"));
        items.Separator = QStringLiteral(",");
        value = items.GetQuotedString();
    } else {
        value = qv::trimStr(answer);
    }
}
