#pragma once

#include <QString>
#include <optional>

// One cell of the information strip: an optional title over a subtitle.
struct PanInfoModel {
    std::optional<QString> title;
    QString subTitle;
};
