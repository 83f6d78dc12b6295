#pragma once
// The sample enterprise with development-cloud settings (SRP on the enterprise's DEFAULT
// attribute) that point at a local server playing the cloud.
#include "tests/LocalHttpServer.h"
#include "tests/clientmodel/ModelTestWorld.h"

#include "client/model/designer/PPDomainModelItemEntity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <mutex>

// Notes the "param" field of each POST and answers with the body set.
class CloudServer : public LocalHttpServer {
public:
    CloudServer() {
        server().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(lock_);
            params_ << QString::fromStdString(req.get_param_value("param"));
            res.set_content(body_.toStdString(), "application/json; charset=utf-8");
        });
        start();
    }
    ~CloudServer() { stop(); }
    void answer(const QString& body) {
        std::lock_guard<std::mutex> guard(lock_);
        body_ = body;
    }
    // The "code" of each upload's parameters, as the cloud reads them.
    QStringList codes() const {
        std::lock_guard<std::mutex> guard(lock_);
        QStringList out;
        for (QString text : params_) {
            text.replace(QLatin1Char('+'), QLatin1Char(' '));
            out << QJsonDocument::fromJson(QUrl::fromPercentEncoding(text.toUtf8()).toUtf8())
                       .object()
                       .value(QStringLiteral("code"))
                       .toString();
        }
        return out;
    }

private:
    mutable std::mutex lock_;
    QString body_ = QStringLiteral(R"({"result":"ok"})");
    QStringList params_;
};

class SrpWorld : public ModelWorld {
protected:
    void prepare() override {
        exec(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"><METAID>QVDEMO"
                            "</METAID><SRP URL=\"%1\" DPLID=\"D1\" SYSTEMID=\"S1\" KEY=\"secret\" RELOAD=\"%2\"/>"
                            "</ATTRIBUTE>' where attributeid = 8")
                 .arg(cloud.url("/srp"), QLatin1String(reload())));
    }
    virtual const char* reload() const { return "TRUE"; }

    // The page of SALES' entity of the code with its name changed, as a user edits it.
    PPDomainModelItemEntity* edited(PPDomainModelSvr* svr, const QString& code, const QString& name) {
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        expand(sales);
        auto* entity = qobject_cast<PPDomainModelItemEntity*>(child(sales, code));
        if (!entity)
            return nullptr;
        svr->OpenItem(entity);
        QPlainTextEdit* text = memo(svr);
        const QString was = QStringLiteral("ename=\"%1\"").arg(entity->RootAtt(QStringLiteral("ename")));
        text->selectAll();
        text->insertPlainText(text->toPlainText().replace(was, QStringLiteral("ename=\"%1\"").arg(name)));
        return entity;
    }

    CloudServer cloud;
};

// A small entity UPL of one attribute in SALES, whose whole definition is uploaded.
class SrpFullWorld : public SrpWorld {
protected:
    const char* reload() const override { return "FALSE"; }
    void prepare() override {
        SrpWorld::prepare();
        exec(QStringLiteral(
            "insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, entitymemo, "
            "estatus) values (95, 2, 'UPL', '上传', '6.1', '', '', 1)"));
        exec(
            QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                           "typecurver, estatus) values (95, 95, 'INFO', '信息', '<ATTRIBUTE TYPE=\"PS\" "
                           "PROGID=\"\"/>', '', '6.1', 1)"));
    }
};
