// Writes the seed packets of the packet harnesses into the given folder: the XML data of the
// head data set with changed, deleted and inserted rows and both sub data sets, of the head
// alone, one compressed packet, and JSON change rows plain and compressed. make_seeds.py runs it.
#include "core/base/PCCompressor.h"
#include "core/data/PCDataSet.h"
#include "fuzz/FuzzSupport.h"
#include "platform/QVTable.h"

#include <QDir>
#include <QFile>

namespace {

void save(const QString& folder, const QString& name, char mode, const QByteArray& body) {
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1, mode) + body);
}

void fillSub(PCDataSet& d, const QStringList& names, int rows) {
    QVTable& t = *d.DS;
    t.addFieldDef(names[0], QVFieldType::Integer);
    t.addFieldDef(names[1], QVFieldType::String, 20);
    t.createTable();
    for (int i = 1; i <= rows; ++i)
        t.appendLoaded({PCVariant(i), i == 2 ? PCVariant::null() : PCVariant(QString("v%1").arg(i))});
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    qvfuzz::installTransferDefinitions();
    PCDataSet ds(globleVariableGetAttDef("DEMO.XFER.HEAD"));
    qvfuzz::fillHead(ds, 3);
    save(root + "/packet", "head-only", 0, ds.GetXMLData().toUtf8());
    save(root + "/packet", "stream", 1, ds.toStreamString().toUtf8());
    QVTable& t = *ds.DS;
    t.setRecNo(2);
    t.edit();
    t.fieldByName(u"note").clear();
    t.post();
    t.setRecNo(3);
    t.deleteRecord();
    t.append();
    t.fieldByName(u"id").setAsString("ID9");
    t.post();
    fillSub(*ds.SubDSs->Items(0), {"id", "item"}, 2);
    fillSub(*ds.SubDSs->Items(1), {"id", "text"}, 1);
    save(root + "/packet", "changed-with-subs", 0, ds.GetXMLData().toUtf8());
    save(root + "/packet", "changed-stream", 1, ds.toStreamString().toUtf8());

    const QByteArray rows = R"({"DATA":[{"__OPERATION":"add","id":"ID5","code":"new","amount":"2.5","note":null},)"
                            R"({"__OPERATION":"set","id":"ID2","ver":2,"code":"b"},)"
                            R"({"__OPERATION":"del","id":"ID3"}]})";
    save(root + "/packetjson", "rows", 0, rows);
    save(root + "/packetjson", "rows-versions", 2, rows);
    save(root + "/packetjson", "rows-append", 1, rows);
    save(root + "/packetjson", "rows-compressed", 6, PCCompressor::compressBytes(rows));
    return 0;
}
