/*
 * Manages the saved conditions or formats of a service in one window, listing them together with
 * the entries its definition offers. state_ decides what each button and signal may do: Idle has
 * nothing shown, New holds unsaved text from the caller, Shown a listed entry, Changed an edited
 * one, and Closed ignores input. The entries live in an XML document, and itemEntries_ ties each
 * list item to its node. Saving and deleting go to the service first and are then mirrored in
 * document and list. The answer travels in text_, the caller's own string, which is rewritten as
 * the user works.
 */
#include "client/base/conditions/TPPDataSetCondMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/QVText.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace {

// The node's name is trimmed and upper-cased before comparing, so the name passed in must be upper
// case.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

} // namespace

TPPDataSetCondMngr::TPPDataSetCondMngr(PPDomainDataSetSvr* service, bool formats, QString& text)
    : PPWindow(nullptr), formats_(formats), text_(text), service_(service) {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    openForm(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnCount(3);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 200);
    ListView1->setColumnWidth(2, 300);
    // The chosen row stays marked while the focus is elsewhere.
    QPalette palette = ListView1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListView1->setPalette(palette);
    setTabOrder(ed_Code, ed_Name);
    setTabOrder(ed_Name, ed_Describe);
    setTabOrder(ed_Describe, cb_Save);
    setTabOrder(cb_Save, cb_Cancel);
    setTabOrder(cb_Cancel, cb_Delete);
    setTabOrder(cb_Delete, ListView1);
    setTabOrder(ListView1, cb_Select);
    setTabOrder(cb_Select, cb_Close);

    // textChanged also fires for texts set by code; ed_CodeChange tells them apart by the state
    // and the modified flags.
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        onAction(box, &QLineEdit::textChanged, [this] { ed_CodeChange(); });
    onAction(ListView1, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* item) { ListView1Change(item); });
    onAction(cb_Save, &QPushButton::clicked, [this] { cb_SaveClick(); });
    onAction(cb_Cancel, &QPushButton::clicked, [this] { cb_CancelClick(); });
    onAction(cb_Delete, &QPushButton::clicked, [this] { cb_DeleteClick(); });
    onAction(cb_Select, &QPushButton::clicked, [this] { cb_SelectClick(); });
    onAction(cb_Close, &QPushButton::clicked, [this] { cb_CloseClick(); });
    FormCreate();

    curID_.clear();
    const QString path = formats_ ? service_->FormatPath : service_->AliasPath;
    // Thrown from the constructor, so without a storage path the window never comes up.
    if (qv::trimStr(path).isEmpty())
        throw PPException(QStringLiteral("必须首先设定存储路径"), nullptr);
    // Closed keeps the signals of the list and the boxes without effect until the final state is
    // set below.
    state_ = Closed;
    loadEntries();
    fillList();
    // A caller with text wants it saved, so the window starts in New with a proposed code and
    // name; a blank text means choosing from the list. New is entered nowhere else.
    if (qv::trimStr(text_).isEmpty()) {
        state_ = Idle;
    } else {
        ed_Code->setText(translated(QStringLiteral("新建查询代码")));
        ed_Name->setText(translated(QStringLiteral("新建查询名称")));
        state_ = New;
    }
    setButtons();
}

TPPDataSetCondMngr::~TPPDataSetCondMngr() = default;

void TPPDataSetCondMngr::done(int result) {
    // Runs for accept and reject alike. It leaves text_ alone, so the answer outlives the
    // document.
    FormClose();
    QDialog::done(result);
}

void TPPDataSetCondMngr::keyPressEvent(QKeyEvent* event) {
    // Esc presses "关闭(&C)", which gives no answer; the title bar's close keeps the text as it is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cb_Close->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPPDataSetCondMngr::FormCreate() {
    setWindowTitle(translated(QStringLiteral("数据集查询参数管理")));
    Label1->setText(translated(QStringLiteral("代码")));
    Label3->setText(translated(QStringLiteral("名称")));
    Label2->setText(translated(QStringLiteral("描述")));
    cb_Save->setText(translated(QStringLiteral("保存")) + QStringLiteral("(&S)"));
    cb_Cancel->setText(translated(QStringLiteral("取消")) + QStringLiteral("(&C)"));
    cb_Delete->setText(translated(QStringLiteral("删除")) + QStringLiteral("(&D)"));
    cb_Select->setText(translated(QStringLiteral("选择")) + QStringLiteral("(&T)"));
    cb_Close->setText(translated(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    ListView1->setHeaderLabels(
        {translated(QStringLiteral("代码")), translated(QStringLiteral("名称")), translated(QStringLiteral("描述"))});
}

void TPPDataSetCondMngr::FormClose() {
    state_ = Closed;
    // The node handles are dropped before the document they point into.
    curEntry_ = XMLNode();
    itemEntries_.clear();
    entries_.reset();
}

void TPPDataSetCondMngr::loadEntries() {
    // An empty document stands in first, so entries_ is not null when the service has no list or
    // reading fails; saving a new entry adds to it.
    entries_ = std::make_unique<PCXML>(QStringLiteral("<DATASET/>"));
    try {
        PCXML* own = formats_ ? service_->GetLoginFormatList() : service_->GetLoginAliasList();
        if (!own)
            return;
        // The copy is parsed from text because the definition's entries are added to it below, and
        // the service's own list must not receive them.
        auto copy = std::make_unique<PCXML>(own->documentText());
        const XMLNode root = copy->DocumentElement();
        const QString offered = formats_ ? service_->FORMATS : service_->ALIASES;
        PCDataSet* dataSet = service_->GetDataSet();
        // A blank code offers nothing.
        for (const QString& code : offered.split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
            // SkipEmptyParts drops the gap in "A~~B" but not the one in "A~ ~B", where the middle
            // piece is a blank and is skipped here.
            if (qv::trimStr(code).isEmpty())
                continue;
            const XMLNode entry = formats_ ? dataSet->GetForamtNode(code) : dataSet->GetAliasNode(code);
            if (entry)
                PCXML::AddNode(root, entry.XML());
        }
        // Put in place only when complete: an exception halfway leaves the empty document, not a
        // partly merged list.
        entries_ = std::move(copy);
    } catch (const Exception&) {
        // The window then shows no entries.
    }
}

void TPPDataSetCondMngr::fillList() {
    // Clearing and filling can move the current item; the flag keeps ListView1Change from taking
    // that for the user's choice.
    filling_ = true;
    ListView1->clear();
    // The keys are item pointers that the clear above has just deleted, so the map has to be
    // emptied with the list.
    itemEntries_.clear();
    curID_.clear();
    curEntry_ = XMLNode();
    const XMLNode root = entries_ ? entries_->DocumentElement() : XMLNode();
    for (XMLNode c = root ? root.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!named(c, entryName()))
            continue;
        auto* item =
            new QTreeWidgetItem(ListView1, {c.Attributes(QStringLiteral("CODE")), c.Attributes(QStringLiteral("NAME")),
                                            c.Attributes(QStringLiteral("MEMO"))});
        itemEntries_[item] = c;
    }
    ListView1->setCurrentItem(nullptr);
    filling_ = false;
}

bool TPPDataSetCondMngr::isDefinitionEntry(const QString& code) const {
    try {
        PCDataSet* dataSet = service_->GetDataSet();
        return bool(formats_ ? dataSet->GetForamtNode(code) : dataSet->GetAliasNode(code));
    } catch (const Exception&) {
        // A definition without entries of the kind has none of the code.
        return false;
    }
}

void TPPDataSetCondMngr::setButtons() {
    // The state gives the first setting: Shown enables Delete, Select and Close, and typing then
    // moves to Changed, which turns Select off and Save and Cancel on.
    const bool editing = state_ == New || state_ == Changed;
    const bool shown = state_ == Shown;
    cb_Cancel->setEnabled(editing);
    cb_Close->setEnabled(editing || shown || state_ == Idle);
    cb_Delete->setEnabled(editing || shown);
    cb_Save->setEnabled(editing);
    cb_Select->setEnabled(shown);
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        box->setEnabled(editing || shown);
    if (!curEntry_)
        return;
    // Entries merged in from the definition can be viewed and selected, but their boxes are
    // read-only and Delete is off, whatever the state set above.
    const bool definition = isDefinitionEntry(curEntry_.Attributes(QStringLiteral("CODE")));
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        box->setReadOnly(definition);
    cb_Delete->setEnabled(!definition);
}

void TPPDataSetCondMngr::clearBoxes() {
    // Set rather than cleared, so the boxes are not marked as edited by the user.
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        box->setText(QString());
}

void TPPDataSetCondMngr::ListView1Change(QTreeWidgetItem* item) {
    // In New and Changed a click in the list is ignored, so it cannot overwrite unsaved input.
    if ((state_ != Shown && state_ != Idle) || filling_ || !item)
        return;
    const auto found = itemEntries_.find(item);
    if (found == itemEntries_.end() || !found->second)
        return;
    const XMLNode entry = found->second;
    // setText leaves a box unmodified, so the signals it sends to ed_CodeChange cannot turn the
    // state to Changed.
    ed_Name->setText(entry.Attributes(QStringLiteral("NAME")));
    ed_Code->setText(entry.Attributes(QStringLiteral("CODE")));
    ed_Describe->setText(entry.Attributes(QStringLiteral("MEMO")));
    curID_ = entry.Attributes(QStringLiteral("ID"));
    curEntry_ = entry;
    // The answer is ready as soon as a row is chosen; cb_SelectClick only has to accept.
    text_ = entry.XML();
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        box->setModified(false);
    state_ = Shown;
    setButtons();
}

void TPPDataSetCondMngr::ed_CodeChange() {
    if (state_ != Shown)
        return;
    // Only the user's typing marks a box as modified. From Changed the state does not fall back by
    // retyping the old text, only by saving, cancelling or deleting.
    if (ed_Code->isModified() || ed_Name->isModified() || ed_Describe->isModified())
        state_ = Changed;
    setButtons();
}

void TPPDataSetCondMngr::cb_SaveClick() {
    if (state_ != New && state_ != Changed)
        return;
    const QString code = qv::trimStr(ed_Code->text());
    const QString name = qv::trimStr(ed_Name->text());
    const QString memo = qv::trimStr(ed_Describe->text());
    PCDataSet* dataSet = service_->GetDataSet();
    // Checked in both kinds: a saved entry never takes the code of one of the definition's formats.
    if (dataSet->GetForamtNode(code))
        throw PPException(QStringLiteral("格式重复"), nullptr);
    if (code.isEmpty() || name.isEmpty())
        throw PPException(QStringLiteral("必须输入代码和名称"), nullptr);
    // Stays empty when text_ does not parse or has no root, so a single check below covers both.
    // Otherwise the root keeps its content and only the three attributes are replaced.
    QString content;
    try {
        PCXML doc(text_);
        const XMLNode root = doc.DocumentElement();
        if (root) {
            root.SetAttribute(QStringLiteral("CODE"), code);
            root.SetAttribute(QStringLiteral("NAME"), name);
            root.SetAttribute(QStringLiteral("MEMO"), memo);
            content = root.XML();
        }
    } catch (const XMLError&) {
    }
    if (content.isEmpty())
        throw PPException(QStringLiteral("错误参数"), nullptr);
    text_ = content;
    if (!formats_ && dataSet->GetAliasNode(code))
        throw PPException(QStringLiteral("内容重复"), nullptr);

    // The service gets a local id, so curID_ keeps its value if the save throws. The document and
    // the list are also touched only after the save has returned.
    QString id = curID_;
    if (formats_)
        service_->SaveLoginFormat(id, text_);
    else
        service_->SaveLoginAlias(id, text_);
    curID_ = id;

    XMLNode entry;
    if (state_ == New) {
        entry = PCXML::AddNode(entries_->DocumentElement(), text_);
    } else {
        const XMLNode root = entries_->DocumentElement();
        const QString wanted = qv::trimStr(curID_);
        // An edited entry is found by its ID, since its code may be what the user changed. The
        // loop stops at the first match; without one entry stays null and the steps below skip it.
        for (XMLNode c = root.FirstChild(); c && !entry; c = c.NextSibling())
            if (named(c, entryName()) && c.Attributes(QStringLiteral("ID")) == wanted)
                entry = c;
    }
    if (entry) {
        entry.SetAttribute(QStringLiteral("CODE"), code);
        entry.SetAttribute(QStringLiteral("NAME"), name);
        // text_ was composed before the save, so the ID is written to the node here; a later edit
        // or deletion relies on it.
        entry.SetAttribute(QStringLiteral("ID"), curID_);
        entry.SetAttribute(QStringLiteral("MEMO"), memo);
    }

    QTreeWidgetItem* item = nullptr;
    // Inserting the item and making it current would otherwise reach ListView1Change.
    filling_ = true;
    if (state_ == New) {
        item = new QTreeWidgetItem;
        // A new entry appears at the top for now; the next fillList puts the items in document
        // order.
        ListView1->insertTopLevelItem(0, item);
        itemEntries_[item] = entry;
    } else {
        for (const auto& [shown, shownEntry] : itemEntries_)
            if (shownEntry == entry)
                item = shown;
    }
    curEntry_ = entry;
    if (item) {
        item->setText(0, code);
        item->setText(1, name);
        item->setText(2, memo);
        ListView1->setCurrentItem(item);
    }
    filling_ = false;
    for (QLineEdit* box : {ed_Code, ed_Name, ed_Describe})
        box->setModified(false);
    // Back in Shown, Select is enabled, so an entry can be saved and then handed back at once.
    state_ = Shown;
    setButtons();
}

void TPPDataSetCondMngr::cb_CancelClick() {
    if (state_ != New && state_ != Changed)
        return;
    const int answer =
        Marketplace ? Marketplace->MessageBoxA(QStringLiteral("是否放弃保存当前内容"), 1)
                    : QVUserInteraction::current().messageBox(QStringLiteral("是否放弃保存当前内容"), QString(), 1);
    // Any answer but 1 keeps the input and the state.
    if (answer != 1)
        return;
    // Emptied while the state is still New or Changed, so ed_CodeChange returns at once.
    clearBoxes();
    state_ = Idle;
    setButtons();
}

void TPPDataSetCondMngr::cb_DeleteClick() {
    switch (state_) {
    // An unsaved entry is in neither the service nor the list, so only the boxes and the state are
    // reset.
    case New:
        clearBoxes();
        state_ = Idle;
        curID_.clear();
        curEntry_ = XMLNode();
        setButtons();
        return;
    case Changed:
    case Shown: {
        // The entry leaves the window's list only once the service has deleted it.
        if (formats_)
            service_->DeleteLoginFormat(curID_);
        else
            service_->DeleteLoginAlias(curID_);
        // Removed from the document before fillList, which rebuilds the list from what is left
        // there.
        if (curEntry_)
            curEntry_.ParentNode().RemoveChild(curEntry_);
        curEntry_ = XMLNode();
        fillList();
        clearBoxes();
        curEntry_ = XMLNode();
        state_ = Idle;
        curID_.clear();
        // Otherwise closing by the title bar would answer with the entry just deleted.
        text_.clear();
        setButtons();
        return;
    }
    default:
        return;
    }
}

void TPPDataSetCondMngr::cb_SelectClick() {
    if (state_ == Shown || curEntry_)
        accept();
}

void TPPDataSetCondMngr::cb_CloseClick() {
    // Only the answer is emptied; what was saved or deleted through the service meanwhile stays
    // so.
    text_.clear();
    reject();
}
