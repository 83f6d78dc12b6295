#pragma once
// Shared helpers of the fuzz harnesses: the input as text, a check that stops the run with the
// texts that differ, and the data-set definitions the packet harnesses read against.
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qvfuzz {

inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property the reader must keep: a failure aborts, so the fuzzer keeps the input.
inline void require(bool holds, const char* what, const QString& first = QString(), const QString& second = QString()) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n--- first\n%s\n--- second\n%s\n", what, qPrintable(first),
                 qPrintable(second));
    std::abort();
}

// A head data set with large-object, number and version columns and two sub data sets, as the
// server reads packets against.
inline const char* const kTransferEntity =
    R"xml(<ENTITY CODE="XFER" NAME="X">
  <ATTRIBUTE CODE="HEAD" ID="301" NAME="H" TYPE="DS" PROGID="PCDataSet">
    <RETRIEVE VERSION="ver">
      <SQL>select t_head.id, t_head.code, t_head.note, t_head.pic, t_head.amount, t_head.ver from t_head</SQL>
      <UPDATE TABLE="t_head"/>
      <IDCOLS>id</IDCOLS>
      <PARAMS><PARAM CODE="STATUS" DATATYPE="1"/></PARAMS>
      <COLUMNS>
        <COL CODE="id" DBNAME="t_head.id" DATATYPE="1"/>
        <COL CODE="code" DBNAME="t_head.code" DATATYPE="1"/>
        <COL CODE="note" DBNAME="t_head.note" DATATYPE="16"/>
        <COL CODE="pic" DBNAME="t_head.pic" DATATYPE="15"/>
        <COL CODE="amount" DBNAME="t_head.amount" DATATYPE="6"/>
        <COL CODE="ver" DBNAME="t_head.ver" DATATYPE="3"/>
        <COL CODE="total" DBNAME="sum(t_head.amount)" DATATYPE="6"/>
      </COLUMNS>
      <SUBDS ERI="..LINES" CODE="L"/>
      <SUBDS ERI="..NOTES" CODE="N"/>
    </RETRIEVE>
    <ALIASES><ALIAS CODE=""/></ALIASES>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="LINES" ID="302" NAME="L" TYPE="DS" PROGID="PCDataSet">
    <RETRIEVE>
      <UPDATE TABLE="t_line"/>
      <IDCOLS>id</IDCOLS>
      <COLUMNS>
        <COL CODE="id" DBNAME="t_line.id" DATATYPE="3"/>
        <COL CODE="item" DBNAME="t_line.item" DATATYPE="1"/>
        <COL CODE="qty" DBNAME="t_line.qty" DATATYPE="3"/>
      </COLUMNS>
    </RETRIEVE>
    <ALIASES><ALIAS CODE=""/></ALIASES>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="NOTES" ID="303" NAME="N" TYPE="DS" PROGID="PCDataSet">
    <RETRIEVE>
      <IDCOLS>id</IDCOLS>
      <COLUMNS>
        <COL CODE="id" DBNAME="id" DATATYPE="3"/>
        <COL CODE="text" DBNAME="text" DATATYPE="16"/>
      </COLUMNS>
    </RETRIEVE>
    <ALIASES><ALIAS CODE=""/></ALIASES>
  </ATTRIBUTE>
</ENTITY>)xml";

// Installs the definitions of kTransferEntity (entity DEMO.XFER) once for the whole run.
inline void installTransferDefinitions() {
    static std::unique_ptr<PCEntityDef> entity;
    if (entity)
        return;
    entity = std::make_unique<PCEntityDef>(QStringLiteral("DEMO.XFER"), QString::fromUtf8(kTransferEntity));
    globleVariableGetAttDef = [](const QString& eri) -> PCAttributeDef* {
        PCAttributeDef* att = PCTools::EntityERI(eri) == QLatin1String("DEMO.XFER")
                                  ? entity->GetAttDef(PCTools::ERIAttCode(eri))
                                  : nullptr;
        if (!att)
            throw Exception(QStringLiteral("属性定义不存在") + eri);
        return att;
    };
}

// The head table of the transfer entity filled with loaded rows, the first without a version.
inline void fillHead(PCDataSet& d, int rows) {
    QVTable& t = *d.DS;
    t.addFieldDef("id", QVFieldType::String, 10);
    t.addFieldDef("code", QVFieldType::String, 20);
    t.addFieldDef("note", QVFieldType::Memo);
    t.addFieldDef("pic", QVFieldType::Blob);
    t.addFieldDef("amount", QVFieldType::Float);
    t.addFieldDef("ver", QVFieldType::Integer);
    t.addFieldDef("total", QVFieldType::Float);
    t.createTable();
    for (int i = 1; i <= rows; ++i)
        t.appendLoaded({PCVariant(QString("ID%1").arg(i)), PCVariant(QString("编码%1").arg(i)),
                        PCVariant(QString("note %1").arg(i)), PCVariant::null(), PCVariant(i * 1.5),
                        i == 1 ? PCVariant::null() : PCVariant(i), PCVariant::null()});
}

} // namespace qvfuzz
