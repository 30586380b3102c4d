#include "globals.h"

#include <algorithm>

namespace Glo {
QString reportformat;
QString reportorder;
QString reportdesc;
QString reportquery;
QString reportquerydesc;
QList<State> states;
} // namespace Glo

void fillStates()
{
    static const char *const rows[][2] = {
        {"AL", "Alabama"},        {"AK", "Alaska"},
        {"AZ", "Arizona"},        {"AR", "Arkansas"},
        {"CA", "California"},     {"CO", "Colorado"},
        {"CT", "Connecticut"},    {"DE", "Delaware"},
        {"FL", "Florida"},        {"GA", "Georgia"},
        {"HI", "Hawaii"},         {"ID", "Idaho"},
        {"IL", "Illinois"},       {"IN", "Indiana"},
        {"IA", "Iowa"},           {"KS", "Kansas"},
        {"KY", "Kentucky"},       {"LA", "Louisiana"},
        {"ME", "Maine"},          {"MD", "Maryland"},
        {"MA", "Massachusetts"},  {"MI", "Michigan"},
        {"MN", "Minnesota"},      {"MS", "Mississippi"},
        {"MO", "Missouri"},       {"MT", "Montana"},
        {"NE", "Nebraska"},       {"NV", "Nevada"},
        {"NH", "New Hampshire"},  {"NJ", "New Jersey"},
        {"NM", "New Mexico"},     {"NY", "New York"},
        {"NC", "North Carolina"}, {"ND", "North Dakota"},
        {"OH", "Ohio"},           {"OK", "Oklahoma"},
        {"OR", "Oregon"},         {"PA", "Pennsylvania"},
        {"RI", "Rhode Island"},   {"SC", "South Carolina"},
        {"SD", "South Dakota"},   {"TN", "Tennessee"},
        {"TX", "Texas"},          {"UT", "Utah"},
        {"VT", "Vermont"},        {"VA", "Virginia"},
        {"WA", "Washington"},     {"WV", "West Virginia"},
        {"WI", "Wisconsin"},      {"WY", "Wyoming"},
        {"AB", "Alberta"},        {"BC", "British Columbia"},
        {"MB", "Manitoba"},       {"NB", "New Brunswick"},
        {"NF", "Newfoundland"},   {"NS", "Nova Scotia"},
        {"ON", "Ontario"},        {"PE", "Prince Edward Island"},
        {"PQ", "Quebec"},         {"SK", "Saskatchewan"},
        {"MX", "Mexico"},         {"PR", "Puerto Rico"},
        {"VI", "Virgin Islands"},
    };
    Glo::states.clear();
    for (const auto &r : rows)
        Glo::states.append({QString::fromLatin1(r[0]), QString::fromLatin1(r[1])});
    std::stable_sort(Glo::states.begin(), Glo::states.end(),
                     [](const Glo::State &a, const Glo::State &b) { return a.code < b.code; });
}
