#pragma once
// The platform core's shared static tools. One class, written over several files: each group
// of functions lives in its own PCTools<Group>.cpp and declares itself in its own block here.
#include "core/tools/PCEntityStatus.h"
#include "platform/PCVariant.h"
#include "platform/QVFieldType.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

class PCValueList;
class QVField;

class PCTools {
public:
    PCTools() = delete;

    // ---- Compression and string transforms (PCToolsCompress.cpp) ----
    // The compressed text of a text (see PCCompressor). EncryptStr/DecryptStr carry no key: they
    // are this same compressed form, kept for the stored and wire formats, and protect nothing.
    static QString CompressStr(const QString& text);
    static QString EncryptStr(const QString& text);
    static QString CompressStrForWS(const QString& text);
    static QString DeCompressStr(const QString& text);
    static QString DecryptStr(const QString& text);
    static QString DeCompressStrForWS(const QString& text);
    static QString CompressBinFileToString(const QString& fileName);
    static void DeCompressStringToBinFile(const QString& fileName, const QString& text);
    // Base64 applied (or undone) count times; count <= 0 leaves the text unchanged.
    static QString EncodeStr(const QString& text, int count);
    static QString DecodeStr(const QString& text, int count);
    // count random decimal digits.
    static QString RandomNumber(int count);
    // The text's halves exchanged (the longer part first for an odd length). Counted in
    // characters, so a double-byte character is never cut in two.
    static QString ReverseSeparationStr(const QString& text);
    static QString DeReverseSeparationStr(const QString& text);

    // ---- ERIs, parameter replacement and texts (PCToolsEri.cpp) ----
    static void GetPartOfERI(const QString& eri, QString& mdmCode, QString& entityCode, QString& attCode);
    static QString ERIMDMCode(const QString& eri);
    static QString ERIEntityCode(const QString& eri);
    static QString ERIAttCode(const QString& eri);
    static QString EntityERI(const QString& eri);
    static QString AttributeERI(const QString& eri, const QString& attCode);
    static QString GetRelativeEntityERI(const QString& eri);
    static QString GetERIFromPart(const QString& mdmCode, const QString& entityCode, const QString& attCode);
    static QString GetFullERI(const QString& refERI, const QString& eri);

    static QString ReplaceParam(const QString& sql, const QString& paramName, const QString& value);
    static QString ReplaceParam(const QString& sql, PCValueList* values);
    static QString ReplaceParamWithNULL(const QString& sql);

    static void SeparateStr(const QString& text, QChar separator, QString& left, QString& right);
    // The same with the separator given as a text (its first character; empty: no split).
    static void SeparateStr(const QString& text, const QString& separator, QString& left, QString& right);
    static void SeparateStringByWord(const QString& text, const QString& word, QString& left, QString& right,
                                     bool wordToRight);
    static QString ReplaceChar(const QString& text, const QString& chars, const QString& replacement);
    static QString ReplaceStrAll(const QString& text, const QString& oldText, const QString& newText);
    static QString ReplaceStr(const QString& text, const QString& oldText, const QString& newText);
    static bool HasMatchStr(const QString& list1, const QString& list2);
    static int PosLeft(const QString& text, const QString& sub, int from);
    static int PosRight(const QString& text, const QString& sub, int limit);
    static QString GetPatternPart(const QString& text, const QString& pattern, const QString& part);
    static QString GetExp(const QString& text);
    static QString RemoveComma(const QString& text);
    static QString GetOperationPassWord(const QString& text);

    // ---- Installation, settings store, deploy file, host and files (PCToolsHost.cpp) ----
    // The installation folder, ending in "/": the item "PATH" of the product key, else "PATH30",
    // else the folder the platform finds the installation in.
    static QString GetPath();
    static QString GetPathOfFile(const QString& fileName);
    static QString GetPathOfDeployFile();
    // The item "Path" + name, unchanged; when empty, GetPathOfFile(name).
    static QString GetPathOf(const QString& folderName);
    static QString GetRegItem(const QString& itemName);
    static QString GetRegItem(const QString& keyPath, const QString& itemName);
    static void SetRegItem(const QString& itemName, const QString& value);
    static void SetRegItem(const QString& keyPath, const QString& itemName, const QString& value);
    // Writes the deploy-file skeleton when the file is missing, or always with overwrite.
    static void createQVXML(bool overwrite);

    static QString GetLocalHostName();
    static QString GetLocalIP();
    // The hardware addresses of the network cards (platform/QVHost), each as six upper-case
    // hexadecimal pairs joined by "-", the cards joined by "~"; the device library's reader
    // answers the same.
    static QString GetLocalMac();
    static QString GetMacByIP(const QString& ip);

    static QString LoadTextFile(const QString& fileName);
    static void SaveTextFile(const QString& fileName, const QString& text);
    static bool DeleteFolder(const QString& path);
    // Shell links have no place on this platform: these create nothing.
    static void CreateShortCut(const QString& target, int shellFolder, const QString& text1, const QString& text2);
    static void CreateDeskTopShortCut(const QString& target, const QString& text1, const QString& text2);
    static void CreateStartMenuShortCut(const QString& target, const QString& text1, const QString& text2);

    // ---- end of installation, host and file tools ----

    // ---- Fields, dates and state names (PCToolsField.cpp) ----
    // Names of record and workflow states; unknown values are "未知".
    static QString StatusName(int status);
    // "1=新~2=记~…~7=审": the states 1 to 7 for pick lists.
    static QString StatusNameList();
    // "启" for an empty text or exactly "0", "停" otherwise.
    static QString XStatusName(const QString& flag);
    static QString WfStatusName(int status);
    // The platform date text "yyyy-mm-dd[ hh:mm:ss]" and back, independent of the locale.
    // Reading raises VariantConversionError naming the text.
    static double StringToDateTime(const QString& text);
    static QString DateTimeToString(double value);
    static QString FormatDatetime(const QString& text);
    // A date typed in the user's locale form ("-" and "/" taken as the locale's separator).
    static double ConvertDate(const QString& text);
    // value + "days:hours:minutes:seconds" (pieces may be empty, fractional or signed).
    static double DateTimeAdd(double value, const QString& offset);
    // "#RRGGBB" -> "0x00BBGGRR"; any other text unchanged.
    static QString ColorToHex(const QString& color);
    // A colour as settings and definitions write it: a colour name ("clRed", also the system
    // colours such as "clBtnFace", any case), a number in blue-green-red order (decimal, "$"
    // or "0x" hexadecimal; the system colours' 0xFF0000nn numbers too) or "#RRGGBB". The colour
    // as 0xRRGGBB; false (rgb untouched) for a text that is none of these (PCToolsColor.cpp).
    static bool StringToColor(const QString& text, quint32& rgb);
    // ---- Display formats (PCToolsFormat.cpp) ----
    // A number by a float pattern: "0" a digit always written, "#" a digit written when there
    // is one, "." the decimal point, "," among the integer digits groups them by thousands,
    // "E+0" or "E-0" an exponent; quoted and other text as written. Up to three sections split
    // at ";": positive (and all values when alone); negative, written without its sign; zero.
    // An empty negative or zero section counts as none. The empty pattern: the shortest text.
    static QString FormatFloat(const QString& pattern, double value);
    // A date-time (days since 1899-12-30) by a date pattern of the format texts ("yyyy-mm-dd",
    // "hh:nn:ss", "m" after an hour for minutes, quoted text kept; qv::toQtPattern).
    static QString FormatDateTime(const QString& pattern, double serial);
    // An edit mask ("mask;save literals;blank") as a line editor's input mask: the mask
    // characters of each kind of place mapped to the editor's, its literals escaped where the
    // editor would read them as places, and the blank character ("_" unless given) after ";".
    // "0000/00/00;1; " gives "9999/99/99; ". The empty mask gives the empty text.
    static QString EditMaskToInputMask(const QString& mask);
    // A decimal integer; any other text raises VariantConversionError "'text' is not a valid
    // integer value".
    static int StrToInt(const QString& text);
    static QUuid GetGUID();
    // 36 upper-case hexadecimal characters in the groups 8-4-4-4-12, without braces.
    static QString GetGUIDStr();
    // Data-set fields (PCToolsDataField.cpp). Empty: null; ftString blank; SmallInt, Integer,
    // Float, Currency, BCD zero; other types only when null.
    static bool IsEmptyField(const QVField* field);
    static bool IsNumberFieldType(QVFieldType type);
    static bool IsFloatFieldType(QVFieldType type);
    // Text, fixed-char, wide-text, memo and date/time values quoted ('' inside); others unchanged.
    static QString FieldSQLStr(const QString& value, QVFieldType type);
    // A value of the type's kind; the empty text gives an unassigned value. Raises
    // VariantConversionError for text that is no number or date of that kind.
    static PCVariant ToType(const QString& value, QVFieldType type);
    // The field's bytes as Base64 text (CR LF after every 76 characters), and back; the field
    // changes only once the whole text is decoded.
    static QString BlobFieldContentToString(const QVField* field);
    static void BlobFieldStringToContent(QVField* field, const QString& text);

    // ---- Amounts in words and numeric helpers (PCToolsMoney.cpp) ----
    // The amount in Chinese capital money numerals (1234.56: 壹仟贰佰叁拾肆圆伍角陆分).
    static QString NumToRMBStr(double amount);
    // The amount rounded to cents in English words (FloatToEnglish); empty names take the defaults.
    static QString enMoney(double amount, const QString& currencyName, const QString& hundredthName);
    // Half away from zero at the given decimal places (negative: tens, hundreds...).
    static double roundA(double x, int places);
    // Two upper-case hexadecimal digits per byte.
    static QString hexToStr(const void* data, int length);
    // ---- end of amounts in words ----
};
