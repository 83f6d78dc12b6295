#include "appserver/edit/ASEditSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASEditSvr");

const ASServiceRegistration editRegistration(QStringLiteral("EDIT"), ASServiceFactoryOf<ASEditSvr>());

// Scripts reach the edited data sets by position ("EditDS[0]" is the header); they cannot replace one.
const bool scriptClassAdded = [] {
    ASScriptServerClass c;
    c.name = QStringLiteral("ASEditSvr");
    c.ancestor = QStringLiteral("ASService");
    c.declare = [](PCScriptGlobalUnit& unit, const QString& name, const PCScriptMethodCall& dispatcher) {
        unit.AddIndexProperty(name, QStringLiteral("EditDS"), QStringLiteral("Integer"), QStringLiteral("ASDataSetSvr"),
                              dispatcher);
    };
    c.call = [](QObject* instance, const QString& methodName, const QList<PCVariant>& args) -> PCScriptResult {
        auto* service = qobject_cast<ASEditSvr*>(instance);
        if (PCScriptGlobalUnit::SameMember(methodName, "EDITDS.GET"))
            return PCScriptResult(service->getDataSetByIndex(args.value(0).toInt()));
        if (PCScriptGlobalUnit::SameMember(methodName, "EDITDS.SET"))
            throw Exception(QStringLiteral("无法设定编辑属性数据集的值"));
        return PCVariant();
    };
    QVASBaseScripTypeRegister::AddServerClass(c);
    return true;
}();

const char kFormTag = 0;

} // namespace

// The edit definition as the service reads it: kept with the definition, which a change replaces.
struct ASEditFormDef {
    explicit ASEditFormDef(const ASEditSvr& svr) : readFor(svr.GetERI()) {
        const XMLNode editDS = svr.GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.EDITDS"));
        if (!editDS)
            PCException::raise(kClassName, readFor, QStringLiteral("错误属性定义,编辑属性定义错误") + readFor);
        checkStatus = qv::upTrim(editDS.Attributes(QStringLiteral("CHECKSTATUS"))) != QLatin1String("FALSE");
        idParamCode = qv::trimStr(svr.GetAttributeDef()
                                      ->getSubDefNode(QStringLiteral("DATASETS.IDPARAMCODE"))
                                      .Attributes(QStringLiteral("EDIT")));
        int defIndex = -1;
        for (XMLNode child = editDS.FirstChild(); child; child = child.NextSibling()) {
            if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("DATASET"))
                continue;
            ++defIndex;
            const QString type = qv::upTrim(child.Attributes(QStringLiteral("TYPE")));
            if (type == QLatin1String("CROSSTABLE") || type == QLatin1String("POSTRETRIEVE"))
                continue;
            dataSets.emplace_back(child, defIndex);
            fullERIs.push_back(PCTools::GetFullERI(readFor, dataSets.back().eri));
        }
    }
    QString readFor; // the service's ERI the full ERIs were worked out from
    bool checkStatus = true;
    QString idParamCode;
    std::vector<ASEditDataSetDef> dataSets; // the edited ones, in the definition's order
    std::vector<QString> fullERIs;          // of each of them
};

ASEditSvrDataSvr::ASEditSvrDataSvr(ASDBConnection* connection, const QString& eri)
    : connection_(connection), eri_(eri) {}

ASEditSvrDataSvr::~ASEditSvrDataSvr() = default;

ASDataSvr* ASEditSvrDataSvr::get() const {
    if (!svr_)
        svr_ = std::make_unique<ASDataSvr>(connection_, eri_);
    return svr_.get();
}

ASEditSvr::ASEditSvr(ASDBConnection* connection, const QString& eri)
    : ASService(connection, eri), dataSvr_(connection, eri) {
    Q_UNUSED(scriptClassAdded);
    LoadDef();
}

ASEditSvr::~ASEditSvr() = default;

void ASEditSvr::LoadDef() {
    dataSets_.FreeAll();
    form_ = GetAttributeDef()->Derived<ASEditFormDef>(&kFormTag, [this] { return ASEditFormDef(*this); });
    checkStatus_ = form_->checkStatus;
    // The full ERIs were worked out from the ERI the form was first read for; another spelling of
    // it works its own out.
    const bool sameERI = FERI == form_->readFor;
    for (const ASEditDataSetDef& def : form_->dataSets) {
        auto dataSet = std::make_unique<ASEditDataSet>(this, def,
                                                       sameERI ? form_->fullERIs[size_t(&def - form_->dataSets.data())]
                                                               : PCTools::GetFullERI(FERI, def.eri));
        const QString code = dataSet->Code;
        dataSets_.Add(code, dataSet.release());
    }
}

ASDataSetSvr* ASEditSvr::getDataSetByIndex(int index) const {
    return dataSets_.Items(index)->DataSetSvr.get();
}

ASEditDataSet* ASEditSvr::GetEditDataSetByDefIndex(int defIndex) const {
    for (int i = 0; i < dataSets_.Count(); ++i)
        if (dataSets_.Items(i)->DefIndex == defIndex)
            return dataSets_.Items(i);
    PCException::raise(kClassName, FERI, QStringLiteral("错误索引") + QString::number(defIndex));
}

ASDataSetSvr* ASEditSvr::GetDataSetSvrByDefIndex(int defIndex) const {
    return GetEditDataSetByDefIndex(defIndex)->DataSetSvr.get();
}

XMLNode ASEditSvr::GetDSNodeAndIndex(const QString& code, int& defIndex) const {
    defIndex = -1;
    const QString wanted = qv::upTrim(code);
    const XMLNode editDS = GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.EDITDS"));
    if (editDS) {
        for (XMLNode child = editDS.FirstChild(); child; child = child.NextSibling()) {
            if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("DATASET"))
                continue;
            ++defIndex;
            if (qv::upTrim(child.Attributes(QStringLiteral("CODE"))) == wanted)
                return child;
        }
    }
    PCException::raise(kClassName, FERI, QStringLiteral("错误属性定义,编辑属性定义错误") + FERI);
}

ASEditDataSet* ASEditSvr::FindDataSet(const QString& code) const {
    return dataSets_.Find(code);
}

void ASEditSvr::DoCommand(PCCommand* command, PCResult* result) {
    RunAsCurrent(command, result, [this] { ExeCommand(); });
}

void ASEditSvr::ExeCommand() {
    PCCommand* command = curCommand_;
    if (command->isSameVerb(QStringLiteral("SaveEditDS"))) {
        // A save changes records: a blank action still needs some right on the entity.
        CheckRecordChangeRight();
        const bool post = qv::upTrim(command->GetParams(QStringLiteral("abPost"))) == QLatin1String("TRUE");
        ASBatchContext* context = findBatchContext();
        if (!context || !context->isDeferrable(curResult_)) {
            curResult_->ReturnValue = SaveEditds(command->GetParams(QStringLiteral("asClientDS")), post);
            return;
        }
        RestoreDS(command->GetParams(QStringLiteral("asClientDS")));
        Save(post);
        // The answer is the record as read back inside the transaction; writing it out reads
        // nothing more, so it waits until the transaction has ended and the writer is let go.
        context->deferAnswer(handOverAnswer(curResult_));
    } else if (command->isSameVerb(QStringLiteral("RetrieveRec"))) {
        curResult_->ReturnValue = RetrieveRec(command->GetParams(QStringLiteral("asID")));
    } else {
        PCException::raise(kClassName, FERI, QStringLiteral("错误服务命令"));
    }
}

QString ASEditSvr::SaveEditds(const QString& packet, bool post) {
    RestoreDS(packet);
    Save(post);
    return GetAnswer();
}

void ASEditSvr::RestoreDS(const QString& packet) {
    const PCValueList values(packet);
    for (int i = 0; i < values.GetCount(); ++i) {
        const QString name = qv::trimStr(values.GetValueNameByIndex(i));
        if (name.startsWith(QLatin1String("__")))
            continue;
        int defIndex = -1;
        GetDSNodeAndIndex(name, defIndex);
        // A data set of the definition that is not edited (cross table, post-retrieve) has no rows
        // to take; the client sends none, and one that does is passed over.
        ASEditDataSet* dataSet = dataSets_.Find(name);
        if (!dataSet)
            continue;
        PCDataSet* rows = dataSet->DataSetSvr->getDataSet();
        // Without parameters in the packet the data set keeps its own.
        const QString params = values.GetPropValue(QStringLiteral("__") + name);
        if (!qv::trimStr(params).isEmpty())
            ASDataSetSvr::ParamsOf(rows)->SetParamsStr(params);
        const QString nullFields = values.GetPropValue(QStringLiteral("__nullvalue__") + name);
        rows->SetXMLData(values.GetValueByIndex(i));
        rows->setUpdatedNullField(nullFields);
        rows->SetFilter(QString());
        // The columns a form lets its user type are marked read-only in the rows it sends; the
        // server still writes its numbers and references into every column.
        if (QVTable* table = rows->GetDS(); table && table->active())
            for (int f = 0; f < table->fieldCount(); ++f)
                table->field(f)->setReadOnly(false);
    }
}

QString ASEditSvr::RetrieveRec(const QString& ids) {
    Retrieve(ids);
    return GetAnswer();
}

void ASEditSvr::Retrieve(const QString& ids) {
    PCStringList items(ids, QStringLiteral("~"));
    items.Separator = QStringLiteral(",");
    const QString joined = items.GetSeparatorString();
    const QString& paramCode = form_->idParamCode;
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASDataSetSvr* svr = dataSets_.Items(i)->DataSetSvr.get();
        ASDataSetSvr::ParamsOf(svr->getDataSet())->SetParams(paramCode, joined);
        svr->Retrieve();
    }
}

QString ASEditSvr::GetAnswer() const {
    PCValueList answer;
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        answer.SetValue(dataSet->Code, dataSet->DataSetSvr->getDataSet()->GetXMLData());
    }
    return answer.GetValuesStr();
}

std::function<void()> ASEditSvr::handOverAnswer(PCResult* result) {
    // The data sets go with the step, which writes them exactly as GetAnswer would; the service
    // is freed as its command ends and reads none of them again.
    struct Held {
        std::vector<std::pair<QString, std::unique_ptr<ASDataSetSvr>>> dataSets;
    };
    auto held = std::make_shared<Held>();
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        held->dataSets.emplace_back(dataSet->Code, std::move(dataSet->DataSetSvr));
    }
    return [result, held] {
        PCValueList answer;
        for (const auto& [code, svr] : held->dataSets)
            answer.SetValue(code, svr->getDataSet()->GetXMLData());
        result->ReturnValue = answer.GetValuesStr();
        held->dataSets.clear();
    };
}
