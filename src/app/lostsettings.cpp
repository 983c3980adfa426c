#include "lostsettings.h"

#include <glib.h>

#include <cstring>

namespace zelvano {

namespace {

constexpr std::string_view dconfDomain = "dconf";
constexpr std::string_view lostSettingStart = "failed to commit changes to dconf";

std::string_view fieldText(const GLogField& field) {
    const auto* text = static_cast<const char*>(field.value);
    if (!text)
        return {};
    return field.length < 0 ? std::string_view(text)
                            : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput writeUnlessLostSetting(GLogLevelFlags level, const GLogField* fields, gsize count,
                                        gpointer) {
    if (level & G_LOG_LEVEL_WARNING) {
        std::string_view domain;
        std::string_view message;
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                domain = fieldText(fields[i]);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
                message = fieldText(fields[i]);
        }
        if (isLostSettingWarning(domain, message))
            return G_LOG_WRITER_HANDLED;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

} // namespace

bool isLostSettingWarning(std::string_view domain, std::string_view message) {
    return domain == dconfDomain && message.substr(0, lostSettingStart.size()) == lostSettingStart;
}

void quietLostSettingWarnings() { g_log_set_writer_func(writeUnlessLostSetting, nullptr, nullptr); }

} // namespace zelvano
