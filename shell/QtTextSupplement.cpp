/*
 * Looks up a text by context and source in a small fixed table and gives its Chinese wording, or a
 * null string when there is none.
 */
#include "shell/QtTextSupplement.h"

#include <cstring>

namespace {
struct SupplementText {
    const char* context;
    const char* source;
    const char* chinese;
};
// The file dialogs' kind column and icon texts.
constexpr SupplementText kSupplementTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File", "文件"},
    {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Alias", "替身"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
};
} // namespace

QString QtTextSupplement::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText) return {};
    // Both strings must match, since a word like "File" can occur in other contexts too.
    for (const SupplementText& t : kSupplementTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
            return QString::fromUtf8(t.chinese);
    // Qt takes a null result as not translated and asks the next translator.
    return {};
}
