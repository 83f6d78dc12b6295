#pragma once
// One request to the application server: which service runs it (ServiceName), on which
// definition (ERI), what to do (Action, Verb), on which records (IDs) and with which named
// parameters (ParamList). Commands travel in a batch (PCCommands) as one COMMANDS text.
#include "core/base/PCExpTkParser.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <memory>
#include <vector>

class PCCommands;
class PCCommand;

// The command's face towards formulas and scripts: forwards every token to the command.
class PCExpTkParserCommand : public PCExpTkParser {
public:
    explicit PCExpTkParserCommand(PCCommand* command) : Command(command) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

    PCCommand* Command; // not owned
};

class PCCommand : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QObject* ParamList READ paramListObject)
    Q_PROPERTY(QString ERI MEMBER ERI)
    Q_PROPERTY(QString Action MEMBER Action)
    Q_PROPERTY(QString Verb MEMBER Verb)
    Q_PROPERTY(QString ServiceName MEMBER ServiceName)
    Q_PROPERTY(QString SN READ GetSN)
    Q_PROPERTY(QString IDs READ getIDs)
    Q_PROPERTY(QString UserID READ GetUserID)
    Q_PROPERTY(QString UserCode READ GetUserCode)
    Q_PROPERTY(QString UserName READ GetUserName)
    Q_PROPERTY(QString HostName READ HHostName)

public:
    // An owned list of the command, held as PCPtr holds it, but made on first use: a command read
    // from a batch keeps its identifiers and parameters as read, and builds the list objects only
    // when a caller asks for them (a batch may carry thousands of commands).
    template <typename T> class Part {
    public:
        explicit Part(const PCCommand* command) : command_(command) {}
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;

        T* operator->() const { return Ptr(); }
        T& operator*() const { return *Ptr(); }
        T* Ptr() const {
            if (!made_) {
                command_->build(held_);
                made_ = true;
            }
            return held_.Ptr();
        }
        // Destroys the held object first, and what was read for it is no longer used.
        T* operator=(T* p) {
            made_ = true;
            return held_ = p;
        }
        // The object when it has been made; never makes it.
        T* made() const { return held_.Ptr(); }

    private:
        const PCCommand* command_;
        mutable PCPtr<T> held_;
        mutable bool made_ = false;
    };

    // Reading a batch: the reader of its commands' parameter texts, the texts that its
    // commands keep for the lists they build on first use, and the commands read but not yet
    // made. A batch keeps a command as read, without making its object, as long as nobody asks
    // for it: a server that only passes a batch on, or counts it, makes none of its commands.
    class Reading {
    public:
        // Commands whose identifiers and parameters texts are longer than this build their lists
        // at once: a large value is copied once, into its list, rather than kept and copied again.
        static constexpr qsizetype kKeptLimit = 16 * 1024;

        Reading();
        // Reading the batch text `text` read by `doc`: both are held, and the commands keep views
        // into them rather than copies of their identifiers and parameters.
        Reading(const QString& text, const PCMessageXML::Document& doc);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        // Reads the command of a COMMAND element of the batch and keeps it as read, to be made
        // by makeNext; false, keeping nothing, for a command whose identifiers and parameters
        // cannot be kept (large, or not of the plain values form), which is made at once. The
        // checks and their errors are those of making the command from the element.
        bool defer(const PCMessageXML::Document& doc, int element);
        // How many of the commands kept by defer are not made yet.
        qsizetype unmadeCount() const { return qsizetype(unmade_.size() - made_); }
        // Makes the first command kept by defer that is not made yet, a command of the batch;
        // texts equal to those of `like` (the command before it) are shared with it.
        std::unique_ptr<PCCommand> makeNext(PCCommands* batch, const PCCommand* like);

    private:
        friend class PCCommand;
        class Texts;
        // The identifiers and parameters of a command as kept: views into the kept texts, the
        // parameters being entries first .. first + count - 1 of the texts' entries.
        struct Kept {
            QStringView ids;
            QStringView root;
            qint32 first = 0;
            qint32 count = 0;
        };
        // A command kept by defer: its attributes as readFrom reads them, and its lists.
        struct Unmade {
            QStringView attributes[6];
            Kept kept;
        };
        // A command's serial number as a string sharing one block with those of the commands
        // read before it (each followed by a NUL, as a string's characters are): a batch of
        // thousands of commands would otherwise make and free a small block for each of them.
        QString serial(QStringView text);
        // A command's parameters as plain names and texts, read from the values text of the
        // document or as a plain values text.
        struct Params {
            QStringView root;
            const PCValueList::View* entries = nullptr;
            qsizetype count = 0;
            QVarLengthArray<PCValueList::View, 8> plain; // the entries when read here
        };
        // The parameters of the PARAMS element when they can be kept beside the identifiers: not
        // more than kKeptLimit characters with them, and of the plain values form.
        bool plainParams(const PCMessageXML::Document& doc, int params, QStringView ids, Params& out);
        // Keeps the identifiers and the parameters read as plain names and texts; texts equal to
        // those of `before` (the command read before) are kept once.
        Kept keep(QStringView ids, QStringView root, const PCValueList::View* entries, qsizetype count,
                  const Kept* before);

        PCMessageXML::Document values_;
        std::shared_ptr<Texts> texts_;
        QVarLengthArray<Unmade, 1> unmade_;
        size_t made_ = 0;              // how many of unmade_ are made
        QString::DataPointer serials_; // the block the next serial numbers go to
        char16_t* serialsFree_ = nullptr;
        qsizetype serialsLeft_ = 0;
        qsizetype serialsNext_ = 40; // characters of the next block: one serial number first
    };

    // A command of the batch (its owner); a blank text gives an empty command with a new SN,
    // any other text is read with SetStr.
    PCCommand(PCCommands* batch, const QString& text);
    // A command of the batch read from a COMMAND element of a read batch (no new SN is drawn);
    // texts equal to those of `like` (the command read before) are shared with it. Its
    // identifiers and parameters are checked now and, unless large, built on first use.
    PCCommand(PCCommands* batch, const PCMessageXML::Document& doc, int element, Reading& reading,
              const PCCommand* like = nullptr);
    // A command without batch and owner, e.g. for a service that runs one on its own.
    PCCommand(const QString& eri, const QString& action, const QString& verb);
    ~PCCommand() override;

    Part<PCStringList> IDs;
    Part<PCValueList> ParamList;
    QString Action;
    QString Verb;
    QString ERI;
    QString SN;
    QString ServiceName;
    PCCommands* Batch = nullptr; // not owned
    PCPtr<PCExpTkParserCommand> TkParser;

    // The COMMAND element as text.
    QString GetStr() const;
    // Reads the fields from a COMMAND element; a blank text is "非法命令内容".
    void SetStr(const QString& text);

    QString getIDs() const;
    QString GetParams(const QString& name) const;
    void SetParams(const QString& name, const QString& value);
    // Verb and ERI given, and the ERI names at least an entity (holds a ".").
    bool GetIsValid() const;
    bool isSameVerb(const QString& name) const;
    PCExpTkParserCommand* GetTkParser();
    // _ERI, _ID(i), _CMDIDCOUNT, _ACTION, _VERB, _SN; then the batch's client information, then
    // the parameters. Sets handled only when the token was found.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);

    // From the batch's client information; empty for a command without batch.
    QString GetUserID() const;
    QString GetUserName() const;
    QString GetUserCode() const;
    QString HHostName() const;

    QString GetSN() const { return SN; }

    // Wire helper for the batch: writes this command into a batch text, as GetStr does.
    void appendTo(PCMessageXML::Writer& out) const;

private:
    // The identifiers and parameters of a command read from a batch, kept in the batch's texts
    // until the lists are made.
    struct Unread {
        std::shared_ptr<Reading::Texts> texts; // null: nothing kept
        QStringView ids;
        QStringView root;
        qint32 first = 0; // the parameters: entries first .. first + count - 1 of the texts
        qint32 count = 0;
        bool idsKept = false;
        bool paramsKept = false;
    };

    // A command of the batch made from what Reading::defer kept.
    PCCommand(PCCommands* batch, Reading& reading, const Reading::Unmade& read, const PCCommand* like);

    QObject* paramListObject() const { return ParamList.Ptr(); }
    QString clientInfo(const char* name) const;
    // The attributes CMDSN, ERI, ACTION, VERB, IDS and SERVICENAME of a COMMAND element.
    static void attributesOf(const PCMessageXML::Document& doc, int element, QStringView (&values)[6]);
    // Sets SN, ERI, Action, Verb and ServiceName from the attributes as attributesOf gives them;
    // the SN in the reading's serial number blocks when reading a batch.
    void setAttributes(const QStringView (&values)[6], const PCCommand* like, Reading* reading);
    // Reads SN, ERI, Action, Verb and ServiceName from a COMMAND element and gives its IDS text.
    QStringView readFrom(const PCMessageXML::Document& doc, int element, const PCCommand* like = nullptr,
                         Reading* reading = nullptr);
    // Keeps the identifiers and the parameters read as plain names and texts.
    void keep(Reading& reading, QStringView ids, QStringView root, const PCValueList::View* entries, qsizetype count,
              const PCCommand* like);
    void keep(Reading& reading, const Reading::Kept& kept);
    void build(PCPtr<PCStringList>& list) const;
    void build(PCPtr<PCValueList>& list) const;

    mutable Unread unread_;
};
