// The check of a text the operator types into a field whose text goes into a command (the
// comment): no control characters, no double quote (it would end the command's quoting),
// and only characters the program can carry as one byte each.
#pragma once

#include <QValidator>

namespace ParmUi {

class CommandTextValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override
    {
        for (const QChar c : input) {
            const char16_t code = c.unicode();
            if (code < 32 || code == 127 || code > 255 || code == u'"')
                return Invalid;
        }
        return Acceptable;
    }
};

} // namespace ParmUi
