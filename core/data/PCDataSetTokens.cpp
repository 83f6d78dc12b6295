// The names and functions that formulas evaluated on a data set find in its context: fields and
// definition texts, record numbers, parameters, aggregates, parent and sub data sets, and the
// values of a cross table.
#include "core/data/PCDataSet.h"

#include "core/base/PCStringList.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCDataSetPictureFiles.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QFile>

#include <cmath>

namespace {

// Both ends are checked here, so an index from a formula never reaches the table out of range:
// with 4 fields, 0 to 3 pass, while -1 and 4 throw ListIndexError.
QVField* fieldAt(QVTable* ds, const PCVariantArray& args) {
    const int index = args.arg(0).toInt();
    if (index < 0 || index >= ds->fieldCount())
        throw ListIndexError(index);
    return ds->field(index);
}

// For optional trailing arguments: a call that leaves one out gets an empty text instead of a read
// beyond the list.
QString textArg(const PCVariantArray& args, int i) {
    return i < args.size() ? args.arg(i).toString() : QString();
}

} // namespace

// Resolves one name by trying its meanings in a fixed order, and the first match wins: dotted
// paths, a few reserved names, the open table's fields, the names of the data set, parameters,
// then the functions. Moving a block therefore changes which meaning hides another. The upper-case
// copy makes the built-in names case-insensitive; fields, parameters and paths are looked up with
// the text as written.
PCVariant PCDataSet::GetValueOfToken(const QString& tokenText, PCVariantArray& args, bool& handled) {
    const QString token = qv::trimStr(tokenText);
    const QString name = token.toUpper();

    // A leading dot passes the rest to the parent's own lookup, so a rest that begins with a dot
    // again climbs one more level.
    if (token.startsWith(QLatin1Char('.'))) {
        if (!Parent)
            throw Exception(QStringLiteral("错误表达式,") + GetERI() + QStringLiteral(" 数据集没有父数据集"));
        QString head, rest;
        PCTools::SeparateStr(token, QChar(u'.'), head, rest);
        PCVariant v = Parent->GetValueOfToken(rest, args, handled);
        // Set even when the parent did not know the name: a dotted path then counts as answered,
        // with an empty value, and is not offered elsewhere.
        handled = true;
        return v;
    }
    if (token.contains(QLatin1Char('.'))) {
        QString code, rest;
        PCTools::SeparateStr(token, QChar(u'.'), code, rest);
        PCDataSet* sub = GetSubDS(code);
        if (!sub)
            throw Exception(QStringLiteral("错误表达式,") + GetERI() + QStringLiteral("数据集没有子数据集") + code);
        // While the rest still holds a dot, the sub data set resolves it as a further path. The
        // last segment goes to GetValues as an expression of its own, without args.
        PCVariant v =
            rest.contains(QLatin1Char('.')) ? sub->GetValueOfToken(rest, args, handled) : sub->GetValues(rest);
        handled = true;
        return v;
    }

    // The names from here to RMB come before the field lookup, so a column of the same name cannot
    // hide them.
    if (name == QLatin1String("FIELDNAME")) {
        handled = true;
        return PCVariant(fieldAt(DS, args)->name());
    }
    if (name == QLatin1String("FIELDVALUE")) {
        handled = true;
        return fieldAt(DS, args)->value();
    }
    if (name == QLatin1String("_DSATTID")) {
        handled = true;
        return PCVariant(getAttDef()->GetAttID());
    }
    if (name == QLatin1String("_DSATTCODE")) {
        handled = true;
        return PCVariant(getAttDef()->ObjectNo);
    }
    if (name == QLatin1String("RMB")) {
        handled = true;
        return PCVariant(PCTools::NumToRMBStr(args.arg(0).toDouble()));
    }
    // A closed table is not asked for fields; the name then falls through to the meanings below. A
    // blob answers with the path of a picture file written for it, not with its bytes.
    if (DS->active()) {
        if (QVField* f = DS->findField(token)) {
            handled = true;
            return f->type() == QVFieldType::Blob ? pictureFileOf(f) : f->value();
        }
    }
    // From here on a column of the open table with the same name wins, for example a column called
    // RECNO over the record number.
    if (name == QLatin1String("QVENTITYID")) {
        handled = true;
        return PCVariant(getAttDef()->GetEntityID());
    }
    if (name == QLatin1String("QVENTITYNAME")) {
        handled = true;
        return PCVariant(getAttDef()->GetEntityName());
    }
    if (name == QLatin1String("QVENTITYCODE")) {
        handled = true;
        return PCVariant(PCTools::ERIEntityCode(getAttDef()->GetERI()));
    }
    if (name == QLatin1String("ERI")) {
        handled = true;
        return PCVariant(GetERI());
    }
    if (name == QLatin1String("ENTERPRISE")) {
        handled = true;
        return PCVariant(PCTools::ERIMDMCode(GetERI()));
    }
    if (name == QLatin1String("RECNO")) {
        handled = true;
        return PCVariant(DS->recNo());
    }
    if (name == QLatin1String("RECCOUNT")) {
        handled = true;
        return PCVariant(DS->recordCount());
    }
    if (name == QLatin1String("CROSSFIELD") || name == QLatin1String("CROSSVALUE") ||
        name == QLatin1String("CROSSVALUEBYCOL") || name == QLatin1String("CROSSVALUESUM")) {
        PCDataSetCrossTableMngr* m = getCrossTableMngr();
        // Checked before the name is marked as handled, since all four functions need the cross
        // table manager.
        if (!m)
            throw Exception(QStringLiteral("(*非交叉表，不能应用交叉表公式*)") + name);
        handled = true;
        if (name == QLatin1String("CROSSFIELD"))
            return m->getCrossField(args.arg(0).toString(), args.arg(1).toInt());
        if (name == QLatin1String("CROSSVALUE"))
            return m->getCrossValue(args.arg(0).toString(), args.arg(1).toInt(), textArg(args, 2));
        if (name == QLatin1String("CROSSVALUEBYCOL"))
            return m->getCrossValueByCol(args.arg(0).toString(), args.arg(1).toString(), args.arg(2).toString(),
                                         textArg(args, 3));
        return m->getCrossValueSum(args.arg(0).toString());
    }
    if (name == QLatin1String("RECVALUE")) {
        handled = true;
        return recValue(args);
    }
    // A parameter hides the functions below: if one is called SUM, a SUM call returns the
    // parameter's value.
    if (Params->GetParamNode(token)) {
        handled = true;
        return PCVariant(Params->GetParams(token));
    }
    // The argument count is part of the match. SUM with three arguments is not taken here and ends
    // up unhandled.
    if ((name == QLatin1String("SUM") || name == QLatin1String("AVG") || name == QLatin1String("COUNT") ||
         name == QLatin1String("MIN") || name == QLatin1String("MAX") || name == QLatin1String("DATEMAX") ||
         name == QLatin1String("DATEMIN")) &&
        (args.size() == 1 || args.size() == 2)) {
        handled = true;
        return aggregate(name, args);
    }
    // The count picks the form: three arguments give two whole numbers as the range, two give a
    // filter text, and any other count throws.
    if (name == QLatin1String("SUMRANGE")) {
        handled = true;
        if (args.size() == 3)
            return GetAggValue(DS, QStringLiteral("SUM"), args.arg(0).toString(), -1, args.arg(1).toInt(),
                               args.arg(2).toInt());
        if (args.size() == 2)
            return GetAggFilteredValue(DS, QStringLiteral("SUM"), args.arg(0).toString(), args.arg(1).toString());
        throw Exception(QStringLiteral("SUMRANGE 函数参数错误"));
    }
    // The separator defaults to ~ and the flag to false. No arguments, or more than three, give an
    // empty value rather than an error.
    if (name == QLatin1String("SEPARATEDSTR")) {
        handled = true;
        if (args.isEmpty() || args.size() > 3)
            return PCVariant();
        return PCVariant(GetSeparatedValue(args.arg(0).toString(),
                                           args.size() > 1 ? args.arg(1).toString() : QStringLiteral("~"),
                                           args.size() > 2 && args.arg(2).toBool()));
    }
    if (name == QLatin1String("FIND")) {
        handled = true;
        return FindExpValue(args);
    }
    // The active test comes first, so a closed table answers false without being asked for a
    // record status.
    if (name == QLatin1String("ISNEW")) {
        handled = true;
        return PCVariant(DS->active() && DS->updateStatus() == QVRecordStatus::Inserted);
    }
    if (name == QLatin1String("SUBEXP")) {
        handled = true;
        return subExpression(args);
    }
    // No match: handled keeps the value the caller passed in, so the caller has to set it to false
    // beforehand.
    return PCVariant();
}

PCVariant PCDataSet::aggregate(const QString& kind, PCVariantArray& args) {
    const QString expression = args.arg(0).toString();
    const int level = args.size() == 2 ? args.arg(1).toInt() : 0;
    if (kind == QLatin1String("AVG") || kind == QLatin1String("COUNT")) {
        // Kept by the table itself: over all rows (one argument), or over the current index's
        // group at the level (two).
        const QString agg = kind + QLatin1Char('(') + expression + QLatin1Char(')');
        const QString index = args.size() == 2 ? DS->indexName() : QString();
        // Added first, then read back under the same index, level and text. For AVG over PRICE
        // that text is AVG(PRICE).
        AddAgg(index, level, agg);
        const PCVariant v = GetAggValue(index, level, agg);
        return args.size() == 2 ? PCVariant(v.toDouble()) : v;
    }
    const PCVariant v = GetAggValue(DS, kind, expression, level, 0, 0);
    // Only the sum is turned into a double; the minimum and maximum kinds, dates included, keep
    // the type they were found with.
    return kind == QLatin1String("SUM") ? PCVariant(v.toDouble()) : v;
}

// Evaluates the second argument on the record whose number the first one gives. With 5 records,
// 0.9 truncates to 0 and 6 lies past the end, so both return 0 without moving the cursor.
PCVariant PCDataSet::recValue(PCVariantArray& args) {
    const double wanted = std::trunc(args.arg(0).toDouble());
    if (wanted < 1 || wanted > DS->recordCount())
        return PCVariant(0);
    // Has to exist before the cursor moves and to outlive the evaluation: the return value is
    // built before the guard is destroyed.
    QVWalkGuard walk(DS);
    DS->setRecNo(GetValues(args.arg(0).toString()).toInt());
    return GetValues(args.arg(1).toString());
}

PCVariant PCDataSet::subExpression(PCVariantArray& args) {
    // A call without a formula, or a path that names no sub data set, is the caller's mistake:
    // say so by the function's name instead of evaluating nothing.
    if (args.size() < 2)
        throw Exception(QStringLiteral("SUBEXP 函数参数错误"));
    const QString path = args.arg(0).toString();
    PCDataSet* sub = GetSubDS(path);
    if (!sub)
        throw Exception(QStringLiteral("SUBEXP 函数参数错误,没有子数据集:") + path);
    // The form with path, filter and formula. The filter is still set on the sub data set after
    // the return, so later reads of it see the narrowed rows.
    if (args.size() == 3 && !qv::trimStr(args.arg(1).toString()).isEmpty()) {
        sub->SetFilter(args.arg(1).toString());
        return sub->GetValues(args.arg(2).toString());
    }
    // Clears what an earlier call may have set, so that the formula does not run on that call's
    // rows.
    sub->SetFilter(QString());
    return sub->GetValues(args.arg(1).toString());
}

PCVariant PCDataSet::pictureFileOf(QVField* field) {
    // Counted up on each call, even for a null field, so successive calls on this data set use
    // different numbers in their file names.
    const int number = ++fCurrentObjectID;
    const QString base = PCDataSetPictureFiles::folder() + PCDataSetPictureFiles::baseName(field->name(), number);
    const QString jpg = base + QStringLiteral(".jpeg");
    const QString bmp = base + QStringLiteral(".bmp");
    // Old files of these names go before the null test, so a null field does not leave an earlier
    // picture behind under its name.
    for (const QString& f : {jpg, bmp})
        if (QFile::exists(f))
            QFile::remove(f);
    if (field->isNull())
        return PCVariant();
    QFile out(jpg);
    if (!out.open(QIODevice::WriteOnly) || out.write(field->asBytes()) < 0)
        throw Exception(QStringLiteral("无法写入图片文件:") + jpg);
    // Closed before the conversion, which opens the file by its path: buffered bytes would
    // otherwise be missing from it.
    out.close();
    PCDataSetPictureFiles::convert(jpg, bmp);
    return PCVariant(bmp);
}
