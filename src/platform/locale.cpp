/*
 * Holds the table of common language identifiers and their abbreviations in a static constant
 * array, so the span handed out stays valid for the whole program.
 */
#include "platform/locale.h"

namespace {

// The entries are sorted by identifier and each identifier appears once; the POSIX lookup scans
// them in order, so 1033 finds ENU.
constexpr TLanguageAbbreviation kCommon[] = {
    {1025, u"ARA"}, {1026, u"BGR"}, {1027, u"CAT"}, {1028, u"CHT"}, {1029, u"CSY"},
    {1030, u"DAN"}, {1031, u"DEU"}, {1032, u"ELL"}, {1033, u"ENU"}, {1034, u"ESP"},
    {1035, u"FIN"}, {1036, u"FRA"}, {1037, u"HEB"}, {1038, u"HUN"}, {1039, u"ISL"},
    {1040, u"ITA"}, {1041, u"JPN"}, {1042, u"KOR"}, {1043, u"NLD"}, {1044, u"NOR"},
    {1045, u"PLK"}, {1046, u"PTB"}, {1048, u"ROM"}, {1049, u"RUS"}, {1050, u"HRV"},
    {1051, u"SKY"}, {1053, u"SVE"}, {1054, u"THA"}, {1055, u"TRK"}, {1057, u"IND"},
    {1058, u"UKR"}, {1060, u"SLV"}, {1061, u"ETI"}, {1062, u"LVI"}, {1063, u"LTH"},
    {1066, u"VIT"}, {2052, u"CHS"}, {2055, u"DES"}, {2057, u"ENG"}, {2058, u"ESM"},
    {2060, u"FRB"}, {2064, u"ITS"}, {2067, u"NLB"}, {2068, u"NON"}, {2070, u"PTG"},
    {2077, u"SVF"}, {3076, u"ZHH"}, {3079, u"DEA"}, {3081, u"ENA"}, {3082, u"ESN"},
    {3084, u"FRC"}, {4100, u"ZHI"}, {4103, u"DEL"}, {4105, u"ENC"}, {4108, u"FRS"},
    {5127, u"DEC"}, {5129, u"ENZ"}, {5132, u"FRL"}, {6153, u"ENI"}, {7177, u"ENS"},
};

}  // namespace

// The array converts to a span over all 60 entries.
std::span<const TLanguageAbbreviation> CommonLanguageAbbreviations() { return kCommon; }
