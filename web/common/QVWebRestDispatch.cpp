#include "web/common/QVWebRestDispatch.h"

#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "core/data/PCJsonStyled.h"
#include "core/tools/PCTools.h"

#include <json/writer.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QVWebRest {

QString errorPrefix() {
    return QStringLiteral("服务器返回错误信息如下:");
}

namespace {

// jsoncpp's styled layout, written straight into one text: the writer itself lists an object's
// member names and looks each up again, and writes every short array twice.
class StyledText {
public:
    // False for what only jsoncpp's own writer lays out (comments, a text holding a NUL byte).
    static bool handles(const Json::Value& value) {
        if (value.hasComment(Json::commentBefore) || value.hasComment(Json::commentAfterOnSameLine) ||
            value.hasComment(Json::commentAfter))
            return false;
        if (value.isString()) {
            const char* begin = nullptr;
            const char* end = nullptr;
            return !value.getString(&begin, &end) || std::memchr(begin, 0, size_t(end - begin)) == nullptr;
        }
        return true;
    }

    // The text, or nothing when some value is one jsoncpp's own writer must lay out: each value
    // is looked at as it is written, in one walk.
    std::optional<std::string> write(const Json::Value& root) {
        out_.clear();
        out_.reserve(4096);
        refused_ = false;
        value(root);
        if (refused_)
            return std::nullopt;
        out_ += '\n';
        return std::move(out_);
    }

private:
    // Names and texts here hold no NUL byte (see handles), the one thing appendQuoted leaves alone.
    static void quoted(std::string& to, const char* begin, const char* end) {
        PCJsonStyled::appendQuoted(to, std::string_view(begin, std::size_t(end - begin)));
    }
    static void scalar(std::string& to, const Json::Value& v) {
        switch (v.type()) {
        case Json::nullValue:
            to += "null";
            break;
        case Json::intValue:
            to += Json::valueToString(v.asLargestInt());
            break;
        case Json::uintValue:
            to += Json::valueToString(v.asLargestUInt());
            break;
        case Json::realValue:
            to += Json::valueToString(v.asDouble());
            break;
        case Json::booleanValue:
            to += Json::valueToString(v.asBool());
            break;
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (v.getString(&begin, &end))
                quoted(to, begin, end);
            break;
        }
        default:
            break;
        }
    }
    // A new line and the indentation, unless the text ends in a blank (after "name : ").
    void newLine() {
        if (!out_.empty()) {
            if (out_.back() == ' ')
                return;
            if (out_.back() != '\n')
                out_ += '\n';
        }
        out_.append(indent_, ' ');
    }
    void value(const Json::Value& v) {
        if (refused_ || !handles(v)) {
            refused_ = true;
            return;
        }
        if (v.isObject()) {
            if (v.empty()) {
                out_ += "{}";
                return;
            }
            newLine();
            out_ += '{';
            indent_ += 3;
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first)
                    out_ += ',';
                first = false;
                newLine();
                // The name as far as a NUL byte, as the writer takes it.
                const char* end = nullptr;
                const char* name = it.memberName(&end);
                quoted(out_, name, name + ::strnlen(name, size_t(end - name)));
                out_ += " : ";
                value(*it);
            }
            indent_ -= 3;
            newLine();
            out_ += '}';
        } else if (v.isArray()) {
            array(v);
        } else {
            scalar(out_, v);
        }
    }
    void array(const Json::Value& v) {
        const Json::ArrayIndex size = v.size();
        if (size == 0) {
            out_ += "[]";
            return;
        }
        // On one line when short and of plain values only.
        bool multiLine = size * 3 >= PCJsonStyled::kRightMargin;
        for (Json::ArrayIndex i = 0; i < size && !multiLine; ++i)
            multiLine = (v[i].isArray() || v[i].isObject()) && !v[i].empty();
        std::vector<std::string> items;
        if (!multiLine) {
            items.reserve(size);
            std::size_t length = 4 + (size - 1) * 2;
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                items.emplace_back();
                if (!handles(v[i]))
                    refused_ = true;
                else if (v[i].isArray())
                    items.back() = "[]";
                else if (v[i].isObject())
                    items.back() = "{}";
                else
                    scalar(items.back(), v[i]);
                length += items.back().size();
            }
            multiLine = length >= PCJsonStyled::kRightMargin;
        }
        if (!multiLine) {
            out_ += "[ ";
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (i > 0)
                    out_ += ", ";
                out_ += items[i];
            }
            out_ += " ]";
            return;
        }
        newLine();
        out_ += '[';
        indent_ += 3;
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            if (i > 0)
                out_ += ',';
            newLine();
            if (!items.empty())
                out_ += items[i];
            else
                value(v[i]);
        }
        indent_ -= 3;
        newLine();
        out_ += ']';
    }

    std::string out_;
    std::size_t indent_ = 0;
    bool refused_ = false;
};

} // namespace

std::string styled(const Json::Value& answer) {
    if (std::optional<std::string> text = StyledText().write(answer))
        return std::move(*text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(answer);
#pragma GCC diagnostic pop
}

std::string styled(const Json::Value& answer, const PCJsonStyledObject& written) {
    return written.empty() ? styled(answer) : written.text();
}

QVInvokerDB* GetDBInvoker(const QString& enterpriseCode) {
    return QVInvokerDB::OfEnterprise(GetWSMarketplace(), enterpriseCode);
}

void RunRestfulCommand(FrontEnd frontEnd, const Request& request, Json::Value* json, QString* xml,
                       PCJsonStyledObject* styled) {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(request.eri, mdm, entity, att);
    GetDBInvoker(mdm)->ExecuteRestful(frontEnd, request, json, xml, styled);
}

} // namespace QVWebRest
