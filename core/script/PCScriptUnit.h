#pragma once
// The script text of one script node together with the units it imports from other
// definitions (IMPORT elements), loaded completely when the unit is built.
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The general error of scripts: a script that does not compile or fails, an import that
// cannot be resolved. Not a PCException.
class PCScriptError : public Exception {
public:
    using Exception::Exception;
};

class PCScriptUnit {
public:
    // Keeps both and loads the node; when loading fails the units loaded so far are freed and
    // the error passes. Imports are read from the definition source given (a service hands its
    // enterprise's), else from the process-wide hook globleVariableGetAttDef.
    PCScriptUnit(const QString& eri, const XMLNode& node, PCGetAttDefFunc definitions = {});
    ~PCScriptUnit();
    PCScriptUnit(const PCScriptUnit&) = delete;
    PCScriptUnit& operator=(const PCScriptUnit&) = delete;

    void Load();
    void UnLoad();

    // Appends the texts of the imports (depth first) and then its own text as one entry,
    // recording the range of entries it took.
    void GetScriptNest(QStringList& list);
    // The whole script text: the entries of GetScriptNest, each followed by CR LF.
    QString GetScript();
    // The unit whose recorded range of entries holds n, or null.
    PCScriptUnit* GetUnitByLine(int n);
    // "C++Script", "JScript", "BasicScript" or "PascalScript" from the node's STYPE.
    QString GetScriptType() const;

    const QString& GetERI() const { return eri_; }
    XMLNode GetNode() const { return node_; }
    // The unit's own script text (its CONTENT).
    const QString& GetLines() const { return lines_; }
    int ImportCount() const { return int(imports_.size()); }
    PCScriptUnit* Import(int index) const { return imports_.at(size_t(index)).get(); }

private:
    // What lies on the way from the root to a unit being loaded: a unit that imports one of
    // these again would import itself without end.
    struct Chain {
        QString eri;
        QString path; // the PATH it was imported by; the root was imported by none
        bool imported;
        XMLNode node;
        const Chain* parent;
        int depth;
    };

    PCScriptUnit(const QString& eri, const XMLNode& node, const QString& importPath, const Chain* parent,
                 PCGetAttDefFunc definitions);
    void construct();
    void importUnit(const XMLNode& importNode);

    QString eri_;
    XMLNode node_;
    PCGetAttDefFunc definitions_;
    QString lines_;
    std::vector<std::unique_ptr<PCScriptUnit>> imports_;
    qint32 firstEntry_ = -1;
    qint32 lastEntry_ = -1;
    Chain chain_;
};
