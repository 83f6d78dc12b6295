/*
 * Edits the edit data sets inside a model item's definition through a tab of fields and column
 * lists, beside a second tab holding a memo frame. A typed or picked code that exists in the
 * definition loads its data set into the fields, the lists and Memo_Edit; from there either the
 * shown values or the memo's text go back into the document. Nodes are looked up afresh for each
 * action, so between actions the page holds nothing but the item pointer and what its widgets
 * show. Both ways of writing end in showChanged, which refreshes the item and marks it modified,
 * and refusals are thrown as Exception before the document is touched.
 */
#include "client/model/designer/TPPFrameDomainModelViewItemEdit.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/model/designer/PPDomainModelItemEdit.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <string>

namespace {

// Parent path of both the DATASET elements and the one PRINT element, so a walk over its children
// has to check the element name.
const QString kEditDS = QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS");

// The data set's markup one element a line, indented by its depth, for the person who edits it.
// Texts stay inside their elements. A node holding a text of white space alone keeps the markup
// as it stands: the reader drops such a text, which the indented copy would put beside others.
QString indentedXML(const XMLNode& node) {
    // Find holds a reference to this flag, so the result of the walk is read from here once
    // traverse returns.
    bool blankText = false;
    struct Find : pugi::xml_tree_walker {
        bool& found;
        explicit Find(bool& f) : found(f) {}
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
                const std::string text = n.value();
                // An empty value counts as blank too, since find_first_not_of returns npos for it
                // just as it does for spaces and line breaks.
                found = found || text.find_first_not_of(" \t\r\n") == std::string::npos;
            }
            // Returning false ends the walk, so nothing more is visited after the first blank
            // text.
            return !found;
        }
    } find(blankText);
    pugi::xml_node raw = node.node();
    raw.traverse(find);
    if (blankText)
        return node.XML();
    struct Collect : pugi::xml_writer {
        std::string text;
        // The printer may hand over its output in several pieces, so they are appended here and
        // converted from UTF-8 once the text is complete.
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    raw.print(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return XMLNode::fromUtf8(out.text.c_str()).trimmed();
}

// The "~" list of a text, each piece trimmed, empty pieces left out.
QStringList pieces(const QString& text) {
    // For example "a~ b ~~c" gives a, b and c: the blanks around b are trimmed and the empty piece
    // between the two separators is dropped.
    QStringList out;
    for (const QString& p : text.split(QLatin1Char('~'))) {
        const QString t = qv::trimStr(p);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The row order is kept, so the order in the list becomes the order of the "~" text that
// UpdateEditds stores.
QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The stored list on the lower side, the data set's other columns on the upper one.
void fillPair(QListWidget* source, QListWidget* dest, const QStringList& stored, const QStringList& columns) {
    // The stored codes go below exactly as written, even those the data set's columns no longer
    // contain, so loading and updating does not lose them. With "a~x" stored and the columns A, B
    // and C, the lower list shows a and x and the upper one B and C, because the comparison
    // ignores case.
    source->clear();
    dest->clear();
    dest->addItems(stored);
    for (const QString& c : columns)
        if (!stored.contains(c, Qt::CaseInsensitive))
            source->addItem(c);
}

// Looks at direct children and returns the first match; a null node gives a null result. The
// child's name is trimmed and put in upper case before comparing, so the name passed in must be
// upper case already or nothing matches.
XMLNode childElement(const XMLNode& node, const QString& name) {
    for (XMLNode n = node ? node.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && qv::upTrim(n.NodeName()) == name)
            return n;
    return XMLNode();
}

// The element's child of the name, appended when missing.
XMLNode childOrNew(const XMLNode& node, const QString& name) {
    // Reusing the found child keeps its other attributes and prevents a second element of the same
    // name on repeated updates.
    const XMLNode found = childElement(node, name);
    return found ? found : node.AddChild(name);
}

QListWidget* columnList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    // Extended selection lets one press of an arrow button move several rows at once.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

} // namespace

TPPFrameDomainModelViewItemEdit::TPPFrameDomainModelViewItemEdit(PPDomainModelItemEdit* item, QWidget* parent)
    : PPWindow(parent), item_(item) {
    setObjectName(QStringLiteral("TPPFrameDomainModelViewItemEdit"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    outer->addWidget(PageControl1);

    auto* editPage = new QWidget;
    auto* grid = new QGridLayout(editPage);
    // The page has no parent yet at this point; addTab below hands it to the tab widget, which
    // then owns it together with everything created on it.
    auto line = [editPage] { return new QLineEdit(editPage); };
    auto label = [editPage](const char* text) { return new QLabel(translated(QString::fromUtf8(text)), editPage); };
    ed_PrintDSERI = line();
    ed_PrintDSAlias = line();
    ed_PrintDSFormats = line();
    ed_DSParams = line();
    ed_EditDSERI = line();
    ed_EditDSAlias = line();
    ed_EditDSFormat = line();
    cb_EditDSCode = new QComboBox(editPage);
    // The box must accept free text, because a new data set is created under a code that the list
    // does not hold yet.
    cb_EditDSCode->setEditable(true);
    cb_EditDSCode->setObjectName(QStringLiteral("cb_EditDSCode"));
    grid->addWidget(label("打印数据集"), 0, 0);
    grid->addWidget(ed_PrintDSERI, 0, 1);
    grid->addWidget(label("别名"), 0, 2);
    grid->addWidget(ed_PrintDSAlias, 0, 3);
    grid->addWidget(label("格式"), 0, 4);
    grid->addWidget(ed_PrintDSFormats, 0, 5);
    grid->addWidget(label("编辑参数"), 1, 0);
    grid->addWidget(ed_DSParams, 1, 1);
    grid->addWidget(label("代码"), 1, 2);
    grid->addWidget(cb_EditDSCode, 1, 3);
    Button1 = new QPushButton(translated(QStringLiteral("创建")), editPage);
    Button2 = new QPushButton(translated(QStringLiteral("刷新")), editPage);
    Button3 = new QPushButton(translated(QStringLiteral("更新")), editPage);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    grid->addLayout(buttons, 1, 4, 1, 2);
    grid->addWidget(label("编辑数据集"), 2, 0);
    grid->addWidget(ed_EditDSERI, 2, 1);
    grid->addWidget(label("别名"), 2, 2);
    grid->addWidget(ed_EditDSAlias, 2, 3);
    grid->addWidget(label("格式"), 2, 4);
    grid->addWidget(ed_EditDSFormat, 2, 5);

    // Two lists with their move buttons between them.
    auto pair = [&](const char* caption, QListWidget*& source, QListWidget*& dest, QPushButton*& down,
                    QPushButton*& up) {
        auto* box = new QGroupBox(translated(QString::fromUtf8(caption)), editPage);
        auto* v = new QVBoxLayout(box);
        // The lists and buttons are parameters by reference, so this fills the frame's own
        // members. Both calls of the lambda must therefore come before the onAction lines, which
        // connect those buttons and lists.
        source = columnList(box);
        dest = columnList(box);
        down = new QPushButton(QStringLiteral("↓"), box);
        up = new QPushButton(QStringLiteral("↑"), box);
        auto* h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(down);
        h->addWidget(up);
        h->addStretch();
        v->addWidget(source);
        v->addLayout(h);
        v->addWidget(dest);
        return box;
    };
    grid->addWidget(pair("可编辑列", lb_EditSourceCol, lb_EditDestCol, Button5, Button6), 3, 0, 1, 2);
    grid->addWidget(pair("必须输入列", lb_RequiredSourceCol, lb_RequiredDestCol, Button7, Button8), 3, 2, 1, 2);
    auto* memoBox = new QGroupBox(translated(QStringLiteral("编辑数据定义")), editPage);
    auto* mv = new QVBoxLayout(memoBox);
    Memo_Edit = new QPlainTextEdit(memoBox);
    Memo_Edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    Button4 = new QPushButton(translated(QStringLiteral("更新")), memoBox);
    mv->addWidget(Memo_Edit);
    mv->addWidget(Button4, 0, Qt::AlignRight);
    grid->addWidget(memoBox, 3, 4, 1, 2);
    grid->setRowStretch(3, 1);
    PageControl1->addTab(editPage, translated(QStringLiteral("编辑数据集")));

    // Created without a parent; the tab widget takes ownership when the page is added on the next
    // line.
    PPFrameDomainModelViewItemMemo1 = new TPPFrameDomainModelViewItemMemo;
    PageControl1->addTab(PPFrameDomainModelViewItemMemo1, translated(QStringLiteral("内容定义")));

    onAction(Button1, &QPushButton::clicked, [this] { CreateEditds(codeTyped()); });
    onAction(Button2, &QPushButton::clicked, [this] { RefreshCodes(); });
    onAction(Button3, &QPushButton::clicked, [this] { UpdateEditds(); });
    onAction(Button4, &QPushButton::clicked, [this] { StoreMemoEdit(); });
    onAction(Button5, &QPushButton::clicked, [this] { MoveSelected(lb_EditSourceCol, lb_EditDestCol); });
    onAction(Button6, &QPushButton::clicked, [this] { MoveSelected(lb_EditDestCol, lb_EditSourceCol); });
    onAction(Button7, &QPushButton::clicked, [this] { MoveSelected(lb_RequiredSourceCol, lb_RequiredDestCol); });
    onAction(Button8, &QPushButton::clicked, [this] { MoveSelected(lb_RequiredDestCol, lb_RequiredSourceCol); });
    onAction(lb_EditSourceCol, &QListWidget::itemDoubleClicked,
             [this](QListWidgetItem*) { MoveSelected(lb_EditSourceCol, lb_EditDestCol); });
    onAction(lb_EditDestCol, &QListWidget::itemDoubleClicked,
             [this](QListWidgetItem*) { MoveSelected(lb_EditDestCol, lb_EditSourceCol); });
    onAction(lb_RequiredSourceCol, &QListWidget::itemDoubleClicked,
             [this](QListWidgetItem*) { MoveSelected(lb_RequiredSourceCol, lb_RequiredDestCol); });
    onAction(lb_RequiredDestCol, &QListWidget::itemDoubleClicked,
             [this](QListWidgetItem*) { MoveSelected(lb_RequiredDestCol, lb_RequiredSourceCol); });
    // Connected before the first fill, but RefreshCodes blocks the box's signals, so opening the
    // page loads no data set.
    onAction(cb_EditDSCode, &QComboBox::currentTextChanged, [this](const QString&) { cb_EditDSCodeChange(); });
    RefreshCodes();
}

XMLNode TPPFrameDomainModelViewItemEdit::node(const QString& path) const {
    // The lookup goes to the item's current document on each call. Nodes are not kept between
    // actions, since StoreMemoEdit replaces a whole data set element and a held node would then
    // refer to the old one.
    return item_->XML->GetSubNode(path);
}

QString TPPFrameDomainModelViewItemEdit::codeTyped() const {
    return qv::trimStr(cb_EditDSCode->currentText());
}

XMLNode TPPFrameDomainModelViewItemEdit::GetEditDSNode(const QString& code) const {
    // Both sides are trimmed and put in upper case, so " abc " finds a data set stored as "ABC".
    // If two data sets share a code in this sense, the first in document order is returned.
    // Children with other names, such as PRINT, are passed over.
    const QString wanted = qv::upTrim(code);
    const XMLNode editds = node(kEditDS);
    for (XMLNode n = editds ? editds.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && qv::upTrim(n.NodeName()) == QLatin1String("DATASET") &&
            qv::upTrim(n.Attributes(QStringLiteral("CODE"))) == wanted)
            return n;
    return XMLNode();
}

void TPPFrameDomainModelViewItemEdit::RefreshCodes() {
    // The list is refilled without loading what the text names on the way.
    const QSignalBlocker quiet(cb_EditDSCode);
    // Read before clear, which empties the edit text as well. Adding the first item to an empty
    // box also makes it current, so the typed text has to be put back at the end.
    const QString typed = cb_EditDSCode->currentText();
    cb_EditDSCode->clear();
    const XMLNode editds = node(kEditDS);
    for (XMLNode n = editds ? editds.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && qv::upTrim(n.NodeName()) == QLatin1String("DATASET"))
            cb_EditDSCode->addItem(n.Attributes(QStringLiteral("CODE")));
    cb_EditDSCode->setEditText(typed);
}

void TPPFrameDomainModelViewItemEdit::cb_EditDSCodeChange() {
    // Runs on each change of the text, keystrokes included. With only "ABC" defined, "AB" changes
    // nothing and the load happens when the C is typed. Because a code that matches nothing leaves
    // the fields alone, a new data set can be created from the values still shown.
    const QString code = codeTyped();
    if (!code.isEmpty() && GetEditDSNode(code))
        LoadEditds(code);
}

QString TPPFrameDomainModelViewItemEdit::GetDSCols(const QString& code) const {
    const XMLNode ds = GetEditDSNode(code);
    if (!ds)
        throw Exception(QStringLiteral("数据集节点不存在"));
    // The context has three parts joined by dots: enterprise code, the parent's ecode and the
    // item's own ecode, for example "e.p.a". A missing service or parent leaves its part empty but
    // keeps the dot, giving "..a", so the position of each part stays fixed for GetFullERI.
    const QString context = (item_->Svr ? item_->Svr->EnterpriseCode : QString()) + QLatin1Char('.') +
                            (item_->Parent ? item_->Parent->RootAtt(QStringLiteral("ecode")) : QString()) +
                            QLatin1Char('.') + item_->RootAtt(QStringLiteral("ecode"));
    const QString eri = PCTools::GetFullERI(context, ds.Attributes(QStringLiteral("ERI")));
    if (!Marketplace)
        return QString();
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    // An entity, attribute or column node that cannot be found is no error here: the result is
    // just empty. The upper lists then offer nothing, while the stored columns still appear in the
    // lower ones.
    PCAttributeDef* att = entity ? entity->GetAttDefByCode(eri) : nullptr;
    const XMLNode columns = att ? att->getSubDefNode(QStringLiteral("RETRIEVE.COLUMNS")) : XMLNode();
    QStringList codes;
    for (XMLNode n = columns ? columns.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && qv::upTrim(n.NodeName()) == QLatin1String("COL"))
            codes << n.Attributes(QStringLiteral("CODE"));
    return codes.join(QLatin1Char('~'));
}

void TPPFrameDomainModelViewItemEdit::LoadEditds(const QString& code) {
    // PRINT is optional: without it the three print fields are emptied rather than left with older
    // values. IDPARAMCODE and the data set itself are required, and their absence ends the load
    // with an exception.
    const XMLNode print = node(kEditDS + QStringLiteral(".PRINT"));
    ed_PrintDSERI->setText(print ? print.Attributes(QStringLiteral("ERI")) : QString());
    ed_PrintDSAlias->setText(print ? print.Attributes(QStringLiteral("ALIAS")) : QString());
    ed_PrintDSFormats->setText(print ? print.Attributes(QStringLiteral("FORMATS")) : QString());
    const XMLNode param = node(QStringLiteral("DEF.ATTRIBUTE.DATASETS.IDPARAMCODE"));
    if (!param)
        throw Exception(QStringLiteral("数据集节点不存在"));
    ed_DSParams->setText(param.Attributes(QStringLiteral("EDIT")));
    const XMLNode ds = GetEditDSNode(code);
    if (!ds)
        throw Exception(QStringLiteral("数据集节点不存在"));
    Memo_Edit->setPlainText(indentedXML(ds));
    ed_EditDSERI->setText(ds.Attributes(QStringLiteral("ERI")));
    ed_EditDSAlias->setText(ds.Attributes(QStringLiteral("ALIAS")));
    ed_EditDSFormat->setText(ds.Attributes(QStringLiteral("FORMAT")));
    // The joined text from GetDSCols is split again here, which also trims the codes and drops
    // empty ones. Both pairs of lists are filled from this same set of columns.
    const QStringList columns = pieces(GetDSCols(code));
    fillPair(lb_EditSourceCol, lb_EditDestCol, pieces(childElement(ds, QStringLiteral("EDITABLECOLS")).Text()),
             columns);
    fillPair(lb_RequiredSourceCol, lb_RequiredDestCol, pieces(childElement(ds, QStringLiteral("REQUIREDCOLS")).Text()),
             columns);
}

void TPPFrameDomainModelViewItemEdit::UpdateEditds() {
    // The target is the data set named in the code box at this moment. CODE is the one identifying
    // value that is not written, so an update cannot rename a data set.
    const QString code = codeTyped();
    if (code.isEmpty())
        throw Exception(QStringLiteral("必须提供数据集代码"));
    const XMLNode ds = GetEditDSNode(code);
    if (!ds)
        throw Exception(QStringLiteral("数据集节点不存在"));
    // Both refusals lie above this line, so a rejected update leaves the definition as it was.
    // Finding ds also proves that EDITDS and its parent DATASETS exist, which is why neither node
    // is tested again before children are added to them.
    const XMLNode datasets = node(QStringLiteral("DEF.ATTRIBUTE.DATASETS"));
    const XMLNode print = childOrNew(node(kEditDS), QStringLiteral("PRINT"));
    print.SetAttribute(QStringLiteral("ERI"), qv::trimStr(ed_PrintDSERI->text()));
    print.SetAttribute(QStringLiteral("ALIAS"), qv::trimStr(ed_PrintDSAlias->text()));
    print.SetAttribute(QStringLiteral("FORMATS"), qv::trimStr(ed_PrintDSFormats->text()));
    const XMLNode param = childOrNew(datasets, QStringLiteral("IDPARAMCODE"));
    param.SetAttribute(QStringLiteral("EDIT"), qv::trimStr(ed_DSParams->text()));
    // One field feeds both attributes: BROWSE takes the same text as EDIT, whatever it held
    // before.
    param.SetAttribute(QStringLiteral("BROWSE"), qv::trimStr(ed_DSParams->text()));
    ds.SetAttribute(QStringLiteral("ERI"), qv::trimStr(ed_EditDSERI->text()));
    ds.SetAttribute(QStringLiteral("ALIAS"), qv::trimStr(ed_EditDSAlias->text()));
    ds.SetAttribute(QStringLiteral("FORMAT"), qv::trimStr(ed_EditDSFormat->text()));
    // The lower lists are the stored ones. Rows a and b are written as "a~b", and an empty list
    // writes an empty text, which pieces reads back as no columns.
    childOrNew(ds, QStringLiteral("EDITABLECOLS")).SetText(rows(lb_EditDestCol).join(QLatin1Char('~')));
    childOrNew(ds, QStringLiteral("REQUIREDCOLS")).SetText(rows(lb_RequiredDestCol).join(QLatin1Char('~')));
    // Shows the element as just written. Text typed into Memo_Edit but not stored with its own
    // button is replaced here.
    Memo_Edit->setPlainText(indentedXML(ds));
    showChanged();
}

void TPPFrameDomainModelViewItemEdit::CreateEditds(const QString& code) {
    // The code is checked before anything is appended, so a refused create leaves no node behind.
    if (qv::trimStr(code).isEmpty())
        throw Exception(QStringLiteral("必须提供数据集代码"));
    if (GetEditDSNode(code))
        throw Exception(QStringLiteral("编辑数据集的定义已经存在"));
    const XMLNode editds = node(kEditDS);
    if (!editds)
        throw Exception(QStringLiteral("数据集节点不存在"));
    // From here on the document changes, so all checks have to stay above this line.
    const XMLNode ds = editds.AddChild(QStringLiteral("DATASET"));
    ds.SetAttribute(QStringLiteral("CODE"), code);
    // ERI, FORMAT and ALIAS are starting values: the UpdateEditds call at the end overwrites them
    // with what the fields show. NOROWSAVE and the child elements below, apart from the two column
    // lists, are left as set here.
    ds.SetAttribute(QStringLiteral("ERI"), QStringLiteral("..EDITDS"));
    ds.SetAttribute(QStringLiteral("FORMAT"), QStringLiteral("DEFAULT"));
    ds.SetAttribute(QStringLiteral("ALIAS"), QStringLiteral("DEFAULT"));
    ds.SetAttribute(QStringLiteral("NOROWSAVE"), QStringLiteral("FALSE"));
    ds.AddChild(QStringLiteral("EDITABLECOLS"));
    ds.AddChild(QStringLiteral("REQUIREDCOLS"));
    const XMLNode ref = ds.AddChild(QStringLiteral("REFCOLS")).AddChild(QStringLiteral("COL"));
    ref.SetAttribute(QStringLiteral("COLCODE"), QString());
    ref.SetAttribute(QStringLiteral("REFCOLCODE"), QString());
    const XMLNode autono = ds.AddChild(QStringLiteral("AUTONOCOL")).AddChild(QStringLiteral("COL"));
    autono.SetAttribute(QStringLiteral("CODE"), QStringLiteral("id"));
    autono.SetAttribute(QStringLiteral("FORMAT"), QStringLiteral("[_SN('id')]"));
    autono.SetAttribute(QStringLiteral("DISTINCT"), QStringLiteral("TRUE"));
    for (const char* name : {"DISTINCTCOLS", "DISTINCTCOLSSVR", "ATTENDEES", "COMPUTERS"})
        ds.AddChild(QString::fromLatin1(name));
    // UpdateEditds finds its target by the code in the box, not by the parameter, so the caller
    // must pass the code that is typed there, as Button1 does. It also does the refresh and the
    // modified mark for the new data set.
    UpdateEditds();
}

void TPPFrameDomainModelViewItemEdit::StoreMemoEdit() {
    // The memo's text is parsed into a document of its own, so the definition is not involved
    // until the text has been read and its code compared.
    const PCXML text(Memo_Edit->toPlainText());
    // This comparison is exact, unlike GetEditDSNode: with "abc" in the box, a memo whose CODE is
    // "ABC" is refused. It keeps the text of one data set from replacing another after the code in
    // the box has changed.
    if (text.DocumentElement().Attributes(QStringLiteral("CODE")) != codeTyped())
        throw Exception(QStringLiteral("数据代码不同"));
    const XMLNode ds = GetEditDSNode(codeTyped());
    if (!ds)
        throw Exception(QStringLiteral("数据集节点不存在"));
    // The new element is passed as markup because its node belongs to the local document, which
    // ends with this method. ds stands for the replaced element and must not be used afterwards.
    PCXML::ReplaceNode(ds, text.DocumentElement().XML());
    showChanged();
}

void TPPFrameDomainModelViewItemEdit::showChanged() {
    item_->FreshView();
    // Set after the refresh, so the item ends up marked as modified whatever FreshView does to the
    // mark.
    item_->SetModified(true);
}

void TPPFrameDomainModelViewItemEdit::MoveSelected(QListWidget* from, QListWidget* to) {
    // The index advances only past rows that stay, since takeItem moves the next row into the
    // freed place. With A and B selected out of A, B and C, A is taken at 0, then B at 0, and C
    // stays. takeItem gives up ownership of the row and addItem passes it to the other list.
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected())
            to->addItem(from->takeItem(i));
        else
            ++i;
    }
}

void TPPFrameDomainModelViewItemEdit::setReadOnly(bool readOnly) {
    // The three buttons that write the definition are switched off. Fields, arrow buttons and
    // Memo_Edit stay usable, because what they change reaches the document through those buttons
    // alone.
    Button4->setEnabled(!readOnly);
    Button3->setEnabled(!readOnly);
    Button1->setEnabled(!readOnly);
    PPFrameDomainModelViewItemMemo1->Memo1->setReadOnly(readOnly);
}

bool TPPFrameDomainModelViewItemEdit::getReadOnly() const {
    // The memo's flag is the single record of the read-only state, so setReadOnly must keep
    // setting it along with the buttons.
    return PPFrameDomainModelViewItemMemo1->Memo1->isReadOnly();
}
