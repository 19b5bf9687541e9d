/*
 * Lists the seven colour presets and finds one by its operation number, which differs from its
 * place in the list.
 */
#include "settings/ThemePreset.h"

const QList<ThemePreset> &ThemePreset::all()
{
    // Only operation 5 carries a selection colour; std::nullopt leaves the selection unchanged
    // when a preset is applied.
    static const QList<ThemePreset> presets = {
        {0, QStringLiteral("默认"), 0xFF141718, 0xFFCECECE, std::nullopt},
        {5, QStringLiteral("白辙/韧蓝"), 0xFFF5F5F5, 0xFF364F6B, 0x33505252},
        {1, QStringLiteral("火熏/艾"), 0xFF2F3243, 0xFFB2DFC9, std::nullopt},
        {2, QStringLiteral("石墨/月牙"), 0xFF313433, 0xFFEDF2EA, std::nullopt},
        {3, QStringLiteral("松石/花青"), 0xFF294C45, 0xFFEAF5EF, std::nullopt},
        {4, QStringLiteral("瓦松/荔肉"), 0xFF6D8D72, 0xFFF1E6CE, std::nullopt},
        {6, QStringLiteral("少女/白羽"), 0xFFFF9999, 0xFFFFFFFF, std::nullopt},
    };
    return presets;
}

const ThemePreset *ThemePreset::byOperation(int n)
{
    // Returns a pointer into the static list, which stays valid for the whole run, or nullptr for
    // an unknown number.
    for (const ThemePreset &p : all())
        if (p.operation == n)
            return &p;
    return nullptr;
}
