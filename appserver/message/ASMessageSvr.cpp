/*
 * Turns source records into message records through the editor of a message manager. A message
 * service reads its definition once, in its constructor, and builds the manager and a tree of data
 * set rules from it. Each run of generateMessage first loads the source records into that tree,
 * then lets the mode choose between filling an emptied editor and changing listed messages one at
 * a time. The loaded source rows and their cursor stay in the tree, so filling and updating rely
 * on the Retrieve that came before them.
 */
#include "appserver/message/ASMessageSvr.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASMessageAdapter.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/message/ASMessageMngrSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

// Both flags are plain bools, passed create first although the members are declared update first;
// a swapped call would still compile.
ASMessageSvrDataSetFieldValue::ASMessageSvrDataSetFieldValue(const QString& fieldCode, const QString& valueExp,
                                                             bool create, bool update)
    : FieldCode(fieldCode), ValueExp(valueExp), Update(update), Create(create) {}

// Builds one node of the rule tree and, by recursion, the nodes below it. A missing setting throws
// here, so a finished object has a source, an alias, a target code and an ID parameter.
ASMessageSvrDataSet::ASMessageSvrDataSet(ASDBConnection* connection, const QString& serviceERI, const XMLNode& node,
                                         const QString& defaultIDParam)
    : connection_(connection), condition_(qv::trimStr(node.Attributes(QStringLiteral("CONDITION")))),
      idParamName_(qv::trimStr(node.Attributes(QStringLiteral("IDPARAMNAME")))),
      targetCode_(qv::trimStr(node.Attributes(QStringLiteral("CODE")))), serviceERI_(serviceERI) {
    const QString eri = PCTools::GetFullERI(serviceERI, qv::trimStr(node.Attributes(QStringLiteral("ERI"))));
    const QString alias = qv::trimStr(node.Attributes(QStringLiteral("ALIAS")));
    // The fallback has to come before the check, so that an element without its own IDPARAMNAME
    // fails only when the default is empty too.
    if (idParamName_.isEmpty())
        idParamName_ = defaultIDParam;
    if (idParamName_.isEmpty() || eri.isEmpty() || alias.isEmpty() || targetCode_.isEmpty())
        throw Exception(QStringLiteral("{错误属性定义}") + serviceERI);
    source_ = std::make_unique<ASDataSetSvr>(connection, eri);
    ASDataSetSvr::ParamsOf(source_->getDataSet())->SetAliasCode(alias);
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name == QLatin1String("DATASET")) {
            // The child gets this node's resolved name as its default: with DOCID here, a nested
            // element without IDPARAMNAME also uses DOCID, at whatever depth.
            nested_.push_back(std::make_unique<ASMessageSvrDataSet>(connection, serviceERI, child, idParamName_));
        } else if (name == QLatin1String("FIELD")) {
            // The defaults are opposite: a missing CREATE, or one such as "no", leaves the rule on
            // for new messages, while UPDATE="1" or a missing UPDATE leaves it off for existing
            // ones.
            const bool create = qv::upTrim(child.Attributes(QStringLiteral("CREATE"))) != QLatin1String("FALSE");
            const bool update = qv::upTrim(child.Attributes(QStringLiteral("UPDATE"))) == QLatin1String("TRUE");
            fields_.push_back(std::make_unique<ASMessageSvrDataSetFieldValue>(
                child.Attributes(QStringLiteral("CODE")), child.Attributes(QStringLiteral("VALUEEXP")), create,
                update));
        }
    }
}

// Defined here because the header only forward-declares ASDataSetSvr, and deleting it through
// unique_ptr needs the full type.
ASMessageSvrDataSet::~ASMessageSvrDataSet() = default;

// Nested sets are read with the same source ID, not with a key of the parent's records. Their
// counts are dropped, so a root without records reports 0 even when a nested set found some.
int ASMessageSvrDataSet::Retrieve(const QString& sourceID) {
    ASDataSetSvr::ParamsOf(source_->getDataSet())->SetParams(idParamName_, sourceID);
    source_->Retrieve();
    for (const auto& nested : nested_)
        nested->Retrieve(sourceID);
    return source_->getClientDS()->recordCount();
}

// The pointer still belongs to the editor's data set, so it must not be deleted or kept beyond the
// editor.
ASDataSetSvr* ASMessageSvrDataSet::target(ASEditSvr& editor) const {
    ASEditDataSet* dataSet = editor.FindDataSet(targetCode_);
    if (!dataSet)
        throw Exception(QStringLiteral("{错误属性定义}{目标数据集代码错误}") + serviceERI_);
    return dataSet->DataSetSvr.get();
}

// With three source records of which one fails the condition, an empty target ends with two
// records. The result counts the whole target, so records already there would be included.
int ASMessageSvrDataSet::FillData(ASEditSvr& editor) {
    ASDataSetSvr* targetSvr = target(editor);
    QVTable& targetRows = *targetSvr->getClientDS();
    QVTable& sourceRows = *source_->getClientDS();
    for (sourceRows.first(); !sourceRows.eof(); sourceRows.next()) {
        // The condition and the formulas read the record under the source cursor, which is why the
        // loop moves the cursor itself.
        if (!ASMessageAdapter::ConditionHolds(source_.get(), condition_))
            continue;
        targetRows.append();
        for (const auto& field : fields_)
            if (field->Create)
                targetRows.fieldByName(field->FieldCode).setValue(source_->GetValues(field->ValueExp));
        targetSvr->getDataSet()->endEdit();
    }
    // Nested sets run once, after the parent's loop, so their records are not paired with single
    // parent records.
    for (const auto& nested : nested_)
        nested->FillData(editor);
    return targetRows.recordCount();
}

// The loop walks the target only; the source cursor stays where it is, so each target record is
// offered the same source values.
int ASMessageSvrDataSet::UpdateData(ASEditSvr& editor) {
    ASDataSetSvr* targetSvr = target(editor);
    // From here on the name means the data set and hides the member function target.
    PCDataSet* target = targetSvr->getDataSet();
    QVTable& targetRows = *targetSvr->getClientDS();
    for (targetRows.first(); !targetRows.eof(); targetRows.next()) {
        if (!ASMessageAdapter::ConditionHolds(source_.get(), condition_))
            continue;
        target->beginEdit();
        for (const auto& field : fields_)
            if (field->Update)
                targetRows.fieldByName(field->FieldCode).setAsString(source_->GetValues(field->ValueExp).toString());
        target->endEdit();
    }
    return targetRows.recordCount();
}

ASMessageSvr::ASMessageSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {
    PCAttributeDef* def = GetAttributeDef();
    // Without an attribute definition both nodes stay empty, so the check below reports it like a
    // missing element.
    const XMLNode message = def ? def->getSubDefNode(QStringLiteral("MESSAGE")) : XMLNode();
    const XMLNode generator = def ? def->getSubDefNode(QStringLiteral("MESSAGE.GENERATOR.DATASET")) : XMLNode();
    QString service;
    if (message) {
        type_ = qv::trimStr(message.Attributes(QStringLiteral("TYPE")));
        name_ = qv::trimStr(message.Attributes(QStringLiteral("NAME")));
        idParamName_ = qv::trimStr(message.Attributes(QStringLiteral("IDPARAMNAME")));
        service = qv::trimStr(message.Attributes(QStringLiteral("SERVICE")));
    }
    // An empty IDPARAMNAME is not refused here, because the generator element may carry its own;
    // the data set constructor throws when both are empty.
    if (!message || !generator || type_.isEmpty() || name_.isEmpty() || service.isEmpty())
        throw Exception(QStringLiteral("{错误属性定义}") + FERI);
    manager_ = std::make_unique<ASMessageMngrSvr>(connection, PCTools::GetFullERI(FERI, service));
    dataSet_ = std::make_unique<ASMessageSvrDataSet>(connection, FERI, generator, idParamName_);
}

ASMessageSvr::~ASMessageSvr() = default;

// The source ID is not needed, since generateMessage has already loaded the source records that
// FillData copies.
int ASMessageSvr::createMessage(ASEditSvr& editor, const QString& sourceID) {
    Q_UNUSED(sourceID);
    // FillData appends and counts the whole target, so records left from an earlier use would be
    // counted and saved again.
    editor.Retrieve(QStringLiteral("-1"));
    const int count = dataSet_->FillData(editor);
    // When the condition rejects each source record the count is 0 and no empty message is saved.
    if (count > 0)
        editor.Save(false);
    return count;
}

// Reuses one editor for all messages, loading each in turn. Two messages with one and three target
// records give 4.
int ASMessageSvr::updateMessage(ASEditSvr& editor, ASDataSetSvr& browse, const QString& sourceID,
                                const QString& updateCondition) {
    Q_UNUSED(sourceID);
    int total = 0;
    PCDataSet* browseRows = browse.getDataSet();
    QVTable& rows = *browse.getClientDS();
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!ASMessageAdapter::ConditionHolds(&browse, updateCondition))
            continue;
        const QString id = browseRows->GetCurRecID();
        // Throwing here ends the run, but the messages handled earlier in the loop have already
        // been through Save.
        if (id.isEmpty())
            throw Exception(QStringLiteral("{没有指定目标消息数据集的ID}"));
        editor.Retrieve(id);
        if (editor.getDataSetByIndex(0)->getDataSet()->GetHasData())
            total += dataSet_->UpdateData(editor);
        editor.Save(false);
    }
    return total;
}

// The result is 0 without source records, with "CN" when a message exists and with "U" when none
// does, so 0 alone does not tell these cases apart.
int ASMessageSvr::generateMessage(const QString& sourceID, const QString& mode, const QString& updateCondition) {
    // This load must come first, as both creating and updating read its rows. It also comes before
    // the mode check, so an unknown mode raises its error only when there are source records.
    if (dataSet_->Retrieve(sourceID) == 0)
        return 0;
    const std::unique_ptr<ASEditSvr> editor = manager_->createEditor();
    const QString op = qv::upTrim(mode);
    // A lambda delays the query, so mode "C" never looks up existing messages.
    auto browse = [&] { return manager_->retrieveBrowseDS(type_, sourceID); };
    auto hasData = [](ASDataSetSvr& dataSet) { return dataSet.getDataSet()->GetHasData(); };
    if (op == QLatin1String("C"))
        return createMessage(*editor, sourceID);
    if (op == QLatin1String("CN")) {
        const auto existing = browse();
        return hasData(*existing) ? 0 : createMessage(*editor, sourceID);
    }
    if (op == QLatin1String("U")) {
        const auto existing = browse();
        return hasData(*existing) ? updateMessage(*editor, *existing, sourceID, updateCondition) : 0;
    }
    if (op == QLatin1String("UC")) {
        const auto existing = browse();
        return hasData(*existing) ? updateMessage(*editor, *existing, sourceID, updateCondition)
                                  : createMessage(*editor, sourceID);
    }
    throw Exception(QStringLiteral("{错误消息操作类型}") + mode);
}
