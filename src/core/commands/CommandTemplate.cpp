/*
 * Holds the raw template texts of the command editor. Each accessor passes its raw text to
 * I18n::t, so that raw text is also the translation key.
 */
#include "commands/CommandTemplate.h"

#include "app/I18n.h"

namespace CommandTemplate {

const char16_t *const kInitial = u"# 请输入命令，保存后可在终端一键使用，也可以批量发送到每个终端\n"
                                 u"# 如果命令中涉及自定义参数，请使用{[$参数名]}\n"
                                 u"# 例如:mkdir {[$新文件夹]} \n"
                                 u"# 编写命令前请删除以上注释\n";

// The third line's trailing space and the final line break are the only differences from kInitial,
// yet they make the two texts separate lookup keys.
const char16_t *const kCleared = u"# 请输入命令，保存后可在终端一键使用，也可以批量发送到每个终端\n"
                                 u"# 如果命令中涉及自定义参数，请使用{[$参数名]}\n"
                                 u"# 例如:mkdir {[$新文件夹]}\n"
                                 u"# 编写命令前请删除以上注释";

const char16_t *const kUnnamed = u"未命名命令";

QString initialText() { return I18n::t(QString::fromUtf16(kInitial)); }
QString clearedText() { return I18n::t(QString::fromUtf16(kCleared)); }
QString unnamedName() { return I18n::t(QString::fromUtf16(kUnnamed)); }

} // namespace CommandTemplate
