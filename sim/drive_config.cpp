#include "sim/drive_config.h"

namespace sim {

std::string_view ModelName(ControllerModel m) {
    switch (m) {
        case ControllerModel::R712:
            return "R712";
        case ControllerModel::R713:
            return "R713";
        case ControllerModel::R715:
            return "R715";
        case ControllerModel::R740:
            return "R740";
        case ControllerModel::Foreign:
            return "foreign";
    }
    return "R715";
}

std::optional<ControllerModel> ParseModel(std::string_view text) {
    for (ControllerModel m : {ControllerModel::R712, ControllerModel::R713, ControllerModel::R715,
                              ControllerModel::R740, ControllerModel::Foreign}) {
        if (text == ModelName(m)) {
            return m;
        }
    }
    return std::nullopt;
}

int Generation(ControllerModel m) {
    switch (m) {
        case ControllerModel::R713:
            return 1;
        case ControllerModel::R712:
        case ControllerModel::R715:
            return 4;
        case ControllerModel::R740:
        case ControllerModel::Foreign:
            return 0;
    }
    return 0;
}

}  // namespace sim
