/*
 * Converts between the colour texts scripts use and QBColor cells. color_parse takes one text and
 * tries it as numbers first, then hands it to color_parse_name, which picks the hexadecimal reader
 * or a binary search of the name table. color_parse_list cuts a text into lines and runs
 * color_parse on them, while color_colormap_text goes the other way and writes cells back as
 * lines. The name table and the default palette are constant, so the functions share no changing
 * state. Names stored beside cells are engine allocations owned by whoever holds the cell array,
 * and the parsing functions free an old name before they store a new one.
 */
#include "core/graphics/color.h"

#include <cstring>

#include "core/base/chartable.h"
#include "core/base/memory.h"
#include "core/values/numbers.h"

// The rows must stay in the order compare_name produces, because find_name searches by halves:
// digits sort before letters, so Blue4 comes before BlueViolet, and Gray10 and Gray100 come before
// Gray11. The number of rows must match QB_COLOR_NAME_COUNT, since a missing row would leave a
// null name for strlen and the search to read. Gray0 stands twice with equal values, so it does
// not matter which one a search meets. Transparent has the components of Black, so only the name
// kept by color_parse tells the two apart.
const QBColorName QBcolornames[QB_COLOR_NAME_COUNT] = {
    {"AliceBlue", 239, 247, 255},
    {"AntiqueWhite", 249, 232, 210},
    {"AntiqueWhite1", 254, 237, 214},
    {"AntiqueWhite2", 238, 223, 204},
    {"AntiqueWhite3", 205, 192, 176},
    {"AntiqueWhite4", 139, 131, 120},
    {"Aquamarine", 127, 255, 212},
    {"Aquamarine1", 127, 255, 212},
    {"Aquamarine2", 118, 238, 198},
    {"Aquamarine3", 102, 205, 170},
    {"Aquamarine4", 69, 139, 116},
    {"Azure", 240, 255, 255},
    {"Azure1", 240, 255, 255},
    {"Azure2", 224, 238, 238},
    {"Azure3", 193, 205, 205},
    {"Azure4", 131, 139, 139},
    {"Beige", 245, 245, 220},
    {"Bisque", 255, 228, 196},
    {"Bisque1", 255, 228, 196},
    {"Bisque2", 238, 213, 183},
    {"Bisque3", 205, 183, 158},
    {"Bisque4", 139, 125, 107},
    {"Black", 0, 0, 0},
    {"BlanchedAlmond", 255, 235, 205},
    {"Blue", 0, 0, 255},
    {"Blue1", 0, 0, 255},
    {"Blue2", 0, 0, 238},
    {"Blue3", 0, 0, 205},
    {"Blue4", 0, 0, 139},
    {"BlueViolet", 138, 43, 226},
    {"Brown", 165, 42, 42},
    {"Brown1", 255, 64, 64},
    {"Brown2", 238, 59, 59},
    {"Brown3", 205, 51, 51},
    {"Brown4", 139, 35, 35},
    {"Burlywood", 222, 184, 135},
    {"Burlywood1", 255, 211, 155},
    {"Burlywood2", 238, 197, 145},
    {"Burlywood3", 205, 170, 125},
    {"Burlywood4", 139, 115, 85},
    {"CadetBlue", 95, 158, 160},
    {"CadetBlue1", 152, 245, 255},
    {"CadetBlue2", 142, 229, 238},
    {"CadetBlue3", 122, 197, 205},
    {"CadetBlue4", 83, 134, 139},
    {"Chartreuse", 127, 255, 0},
    {"Chartreuse1", 127, 255, 0},
    {"Chartreuse2", 118, 238, 0},
    {"Chartreuse3", 102, 205, 0},
    {"Chartreuse4", 69, 139, 0},
    {"Chocolate", 210, 105, 30},
    {"Chocolate1", 255, 127, 36},
    {"Chocolate2", 238, 118, 33},
    {"Chocolate3", 205, 102, 29},
    {"Chocolate4", 139, 69, 19},
    {"Coral", 255, 127, 80},
    {"Coral1", 255, 114, 86},
    {"Coral2", 238, 106, 80},
    {"Coral3", 205, 91, 69},
    {"Coral4", 139, 62, 47},
    {"CornflowerBlue", 100, 149, 237},
    {"CornSilk", 255, 248, 220},
    {"CornSilk1", 255, 248, 220},
    {"CornSilk2", 238, 232, 205},
    {"CornSilk3", 205, 200, 177},
    {"CornSilk4", 139, 136, 120},
    {"Cyan", 0, 255, 255},
    {"Cyan1", 0, 255, 255},
    {"Cyan2", 0, 238, 238},
    {"Cyan3", 0, 205, 205},
    {"Cyan4", 0, 139, 139},
    {"DarkBlue", 0, 0, 139},
    {"DarkCyan", 0, 139, 139},
    {"DarkGoldenrod", 184, 134, 11},
    {"DarkGoldenrod1", 255, 185, 15},
    {"DarkGoldenrod2", 238, 173, 14},
    {"DarkGoldenrod3", 205, 149, 12},
    {"DarkGoldenrod4", 139, 101, 8},
    {"DarkGray", 169, 169, 169},
    {"DarkGreen", 0, 100, 0},
    {"DarkKhaki", 189, 183, 107},
    {"DarkMagenta", 139, 0, 139},
    {"DarkOliveGreen", 85, 107, 47},
    {"DarkOliveGreen1", 202, 255, 112},
    {"DarkOliveGreen2", 188, 238, 104},
    {"DarkOliveGreen3", 162, 205, 90},
    {"DarkOliveGreen4", 110, 139, 61},
    {"DarkOrange", 255, 140, 0},
    {"DarkOrange1", 255, 127, 0},
    {"DarkOrange2", 238, 118, 0},
    {"DarkOrange3", 205, 102, 0},
    {"DarkOrange4", 139, 69, 0},
    {"DarkOrchid", 153, 50, 204},
    {"DarkOrchid1", 191, 62, 255},
    {"DarkOrchid2", 178, 58, 238},
    {"DarkOrchid3", 154, 50, 205},
    {"DarkOrchid4", 104, 34, 139},
    {"DarkRed", 139, 0, 0},
    {"DarkSalmon", 233, 150, 122},
    {"DarkSeaGreen", 143, 188, 143},
    {"DarkSeaGreen1", 193, 255, 193},
    {"DarkSeaGreen2", 180, 238, 180},
    {"DarkSeaGreen3", 155, 205, 155},
    {"DarkSeaGreen4", 105, 139, 105},
    {"DarkSlateBlue", 72, 61, 139},
    {"DarkSlateGray", 47, 79, 79},
    {"DarkSlateGray1", 151, 255, 255},
    {"DarkSlateGray2", 141, 238, 238},
    {"DarkSlateGray3", 121, 205, 205},
    {"DarkSlateGray4", 82, 139, 139},
    {"DarkTurquoise", 0, 206, 209},
    {"DarkViolet", 148, 0, 211},
    {"DeepPink", 255, 20, 147},
    {"DeepPink1", 255, 20, 147},
    {"DeepPink2", 238, 18, 137},
    {"DeepPink3", 205, 16, 118},
    {"DeepPink4", 139, 10, 80},
    {"DeepSkyBlue", 0, 191, 255},
    {"DeepSkyBlue1", 0, 191, 255},
    {"DeepSkyBlue2", 0, 178, 238},
    {"DeepSkyBlue3", 0, 154, 205},
    {"DeepSkyBlue4", 0, 104, 139},
    {"DimGray", 105, 105, 105},
    {"DodgerBlue", 30, 144, 255},
    {"DodgerBlue1", 30, 144, 255},
    {"DodgerBlue2", 28, 134, 238},
    {"DodgerBlue3", 24, 116, 205},
    {"DodgerBlue4", 16, 78, 139},
    {"Firebrick", 178, 34, 34},
    {"Firebrick1", 255, 48, 48},
    {"Firebrick2", 238, 44, 44},
    {"Firebrick3", 205, 38, 38},
    {"Firebrick4", 139, 26, 26},
    {"FloralWhite", 255, 250, 240},
    {"ForestGreen", 34, 139, 34},
    {"Gainsboro", 220, 220, 220},
    {"GhostWhite", 248, 248, 255},
    {"Gold", 255, 215, 0},
    {"Gold1", 255, 215, 0},
    {"Gold2", 238, 201, 0},
    {"Gold3", 205, 173, 0},
    {"Gold4", 139, 117, 0},
    {"Goldenrod", 218, 165, 32},
    {"Goldenrod1", 255, 193, 37},
    {"Goldenrod2", 238, 180, 34},
    {"Goldenrod3", 205, 155, 29},
    {"Goldenrod4", 139, 105, 20},
    {"Gray", 190, 190, 190},
    {"Gray0", 0, 0, 0},
    {"Gray0", 0, 0, 0},
    {"Gray1", 3, 3, 3},
    {"Gray10", 26, 26, 26},
    {"Gray100", 255, 255, 255},
    {"Gray11", 28, 28, 28},
    {"Gray12", 31, 31, 31},
    {"Gray13", 33, 33, 33},
    {"Gray14", 36, 36, 36},
    {"Gray15", 38, 38, 38},
    {"Gray16", 41, 41, 41},
    {"Gray17", 43, 43, 43},
    {"Gray18", 46, 46, 46},
    {"Gray19", 48, 48, 48},
    {"Gray2", 5, 5, 5},
    {"Gray20", 51, 51, 51},
    {"Gray21", 54, 54, 54},
    {"Gray22", 56, 56, 56},
    {"Gray23", 59, 59, 59},
    {"Gray24", 61, 61, 61},
    {"Gray25", 64, 64, 64},
    {"Gray26", 66, 66, 66},
    {"Gray27", 69, 69, 69},
    {"Gray28", 71, 71, 71},
    {"Gray29", 74, 74, 74},
    {"Gray3", 8, 8, 8},
    {"Gray30", 77, 77, 77},
    {"Gray31", 79, 79, 79},
    {"Gray32", 82, 82, 82},
    {"Gray33", 84, 84, 84},
    {"Gray34", 87, 87, 87},
    {"Gray35", 89, 89, 89},
    {"Gray36", 92, 92, 92},
    {"Gray37", 94, 94, 94},
    {"Gray38", 97, 97, 97},
    {"Gray39", 99, 99, 99},
    {"Gray4", 10, 10, 10},
    {"Gray40", 102, 102, 102},
    {"Gray41", 105, 105, 105},
    {"Gray42", 107, 107, 107},
    {"Gray43", 110, 110, 110},
    {"Gray44", 112, 112, 112},
    {"Gray45", 115, 115, 115},
    {"Gray46", 117, 117, 117},
    {"Gray47", 120, 120, 120},
    {"Gray48", 122, 122, 122},
    {"Gray49", 125, 125, 125},
    {"Gray5", 13, 13, 13},
    {"Gray50", 127, 127, 127},
    {"Gray51", 130, 130, 130},
    {"Gray52", 133, 133, 133},
    {"Gray53", 135, 135, 135},
    {"Gray54", 128, 125, 124},
    {"Gray55", 140, 140, 140},
    {"Gray56", 143, 143, 143},
    {"Gray57", 145, 145, 145},
    {"Gray58", 148, 148, 148},
    {"Gray59", 150, 150, 150},
    {"Gray6", 15, 15, 15},
    {"Gray60", 153, 153, 153},
    {"Gray61", 156, 156, 156},
    {"Gray62", 158, 158, 158},
    {"Gray63", 161, 161, 161},
    {"Gray64", 163, 163, 163},
    {"Gray65", 166, 166, 166},
    {"Gray66", 168, 168, 168},
    {"Gray67", 171, 171, 171},
    {"Gray68", 173, 173, 173},
    {"Gray69", 176, 176, 176},
    {"Gray7", 18, 18, 18},
    {"Gray70", 179, 179, 179},
    {"Gray71", 181, 181, 181},
    {"Gray72", 184, 184, 184},
    {"Gray73", 186, 186, 186},
    {"Gray74", 189, 189, 189},
    {"Gray75", 191, 191, 191},
    {"Gray76", 194, 194, 194},
    {"Gray77", 196, 196, 196},
    {"Gray78", 199, 199, 199},
    {"Gray79", 201, 201, 201},
    {"Gray8", 20, 20, 20},
    {"Gray80", 204, 204, 204},
    {"Gray81", 207, 207, 207},
    {"Gray82", 209, 209, 209},
    {"Gray83", 212, 212, 212},
    {"Gray84", 214, 214, 214},
    {"Gray85", 217, 217, 217},
    {"Gray86", 219, 219, 219},
    {"Gray87", 222, 222, 222},
    {"Gray88", 224, 224, 224},
    {"Gray89", 227, 227, 227},
    {"Gray9", 23, 23, 23},
    {"Gray90", 229, 229, 229},
    {"Gray91", 232, 232, 232},
    {"Gray92", 235, 235, 235},
    {"Gray93", 237, 237, 237},
    {"Gray94", 240, 240, 240},
    {"Gray95", 242, 242, 242},
    {"Gray96", 245, 245, 245},
    {"Gray97", 247, 247, 247},
    {"Gray98", 250, 250, 250},
    {"Gray99", 252, 252, 252},
    {"Green", 0, 255, 0},
    {"Green1", 0, 255, 0},
    {"Green2", 0, 238, 0},
    {"Green3", 0, 205, 0},
    {"Green4", 0, 139, 0},
    {"GreenYellow", 173, 255, 47},
    {"Honeydew", 240, 255, 240},
    {"Honeydew1", 240, 255, 240},
    {"Honeydew2", 224, 238, 224},
    {"Honeydew3", 193, 205, 193},
    {"Honeydew4", 131, 139, 131},
    {"HotPink", 255, 105, 180},
    {"HotPink1", 255, 110, 180},
    {"HotPink2", 238, 106, 167},
    {"HotPink3", 205, 96, 144},
    {"HotPink4", 139, 58, 98},
    {"IndianRed", 205, 92, 92},
    {"IndianRed1", 255, 106, 106},
    {"IndianRed2", 238, 99, 99},
    {"IndianRed3", 205, 85, 85},
    {"IndianRed4", 139, 58, 58},
    {"Ivory", 255, 255, 240},
    {"Ivory1", 255, 255, 240},
    {"Ivory2", 238, 238, 224},
    {"Ivory3", 205, 205, 193},
    {"Ivory4", 139, 139, 131},
    {"Khaki", 240, 230, 140},
    {"Khaki1", 255, 246, 143},
    {"Khaki2", 238, 230, 133},
    {"Khaki3", 205, 198, 115},
    {"Khaki4", 139, 134, 78},
    {"Lavender", 230, 230, 250},
    {"LavenderBlush", 255, 240, 245},
    {"LavenderBlush1", 255, 240, 245},
    {"LavenderBlush2", 238, 224, 229},
    {"LavenderBlush3", 205, 193, 197},
    {"LavenderBlush4", 139, 131, 134},
    {"LawnGreen", 124, 252, 0},
    {"LemonChiffon", 255, 250, 205},
    {"LemonChiffon1", 255, 250, 205},
    {"LemonChiffon2", 238, 233, 191},
    {"LemonChiffon3", 205, 201, 165},
    {"LemonChiffon4", 139, 137, 112},
    {"LightBlue", 173, 216, 230},
    {"LightBlue1", 191, 239, 255},
    {"LightBlue2", 178, 223, 238},
    {"LightBlue3", 154, 192, 205},
    {"LightBlue4", 104, 131, 139},
    {"LightCoral", 240, 128, 128},
    {"LightCyan", 224, 255, 255},
    {"LightCyan1", 224, 255, 255},
    {"LightCyan2", 209, 238, 238},
    {"LightCyan3", 180, 205, 205},
    {"LightCyan4", 122, 139, 139},
    {"LightGoldenrod", 238, 221, 130},
    {"LightGoldenrod1", 255, 236, 139},
    {"LightGoldenrod2", 238, 220, 130},
    {"LightGoldenrod3", 205, 190, 112},
    {"LightGoldenrod4", 139, 129, 76},
    {"LightGoldenrodYellow", 250, 250, 210},
    {"LightGray", 211, 211, 211},
    {"LightGreen", 144, 238, 144},
    {"LightPink", 255, 182, 193},
    {"LightPink1", 255, 174, 185},
    {"LightPink2", 238, 162, 173},
    {"LightPink3", 205, 140, 149},
    {"LightPink4", 139, 95, 101},
    {"LightSalmon", 255, 160, 122},
    {"LightSalmon1", 255, 160, 122},
    {"LightSalmon2", 238, 149, 114},
    {"LightSalmon3", 205, 129, 98},
    {"LightSalmon4", 139, 87, 66},
    {"LightSeaGreen", 32, 178, 170},
    {"LightSkyBlue", 135, 206, 250},
    {"LightSkyBlue1", 176, 226, 255},
    {"LightSkyBlue2", 164, 211, 238},
    {"LightSkyBlue3", 141, 182, 205},
    {"LightSkyBlue4", 96, 123, 139},
    {"LightSlateBlue", 132, 112, 255},
    {"LightSlateGray", 119, 136, 153},
    {"LightSteelBlue", 176, 196, 222},
    {"LightSteelBlue1", 202, 225, 255},
    {"LightSteelBlue2", 188, 210, 238},
    {"LightSteelBlue3", 162, 181, 205},
    {"LightSteelBlue4", 110, 123, 139},
    {"LightYellow", 255, 255, 224},
    {"LightYellow1", 255, 255, 224},
    {"LightYellow2", 238, 238, 209},
    {"LightYellow3", 205, 205, 180},
    {"LightYellow4", 139, 139, 122},
    {"LimeGreen", 50, 205, 50},
    {"Linen", 250, 240, 230},
    {"Magenta", 255, 0, 255},
    {"Magenta1", 255, 0, 255},
    {"Magenta2", 238, 0, 238},
    {"Magenta3", 205, 0, 205},
    {"Magenta4", 139, 0, 139},
    {"Maroon", 176, 48, 96},
    {"Maroon1", 255, 52, 179},
    {"Maroon2", 238, 48, 167},
    {"Maroon3", 205, 41, 144},
    {"Maroon4", 139, 28, 98},
    {"MediumAquamarine", 102, 205, 170},
    {"MediumBlue", 0, 0, 205},
    {"MediumForestGreen", 107, 142, 35},
    {"MediumGoldenrod", 234, 234, 173},
    {"MediumOrchid", 186, 85, 211},
    {"MediumOrchid1", 224, 102, 255},
    {"MediumOrchid2", 209, 95, 238},
    {"MediumOrchid3", 180, 82, 205},
    {"MediumOrchid4", 122, 55, 139},
    {"MediumPurple", 147, 112, 219},
    {"MediumPurple1", 171, 130, 255},
    {"MediumPurple2", 159, 121, 238},
    {"MediumPurple3", 137, 104, 205},
    {"MediumPurple4", 93, 71, 139},
    {"MediumSeaGreen", 60, 179, 113},
    {"MediumSlateBlue", 123, 104, 238},
    {"MediumSpringGreen", 0, 250, 154},
    {"MediumTurquoise", 72, 209, 204},
    {"MediumVioletRed", 199, 21, 133},
    {"MidnightBlue", 25, 25, 112},
    {"MintCream", 245, 255, 250},
    {"MistyRose", 255, 228, 225},
    {"MistyRose1", 255, 228, 225},
    {"MistyRose2", 238, 213, 210},
    {"MistyRose3", 205, 183, 181},
    {"MistyRose4", 139, 125, 123},
    {"Moccasin", 255, 228, 181},
    {"NavajoWhite", 255, 222, 173},
    {"NavajoWhite1", 255, 222, 173},
    {"NavajoWhite2", 238, 207, 161},
    {"NavajoWhite3", 205, 179, 139},
    {"NavajoWhite4", 139, 121, 94},
    {"Navy", 0, 0, 128},
    {"NavyBlue", 0, 0, 128},
    {"OldLace", 253, 245, 230},
    {"OliveDrab", 107, 142, 35},
    {"OliveDrab1", 192, 255, 62},
    {"OliveDrab2", 179, 238, 58},
    {"OliveDrab3", 154, 205, 50},
    {"OliveDrab4", 105, 139, 34},
    {"Orange", 255, 165, 0},
    {"Orange1", 255, 165, 0},
    {"Orange2", 238, 154, 0},
    {"Orange3", 205, 133, 0},
    {"Orange4", 139, 90, 0},
    {"OrangeRed", 255, 69, 0},
    {"OrangeRed1", 255, 69, 0},
    {"OrangeRed2", 238, 64, 0},
    {"OrangeRed3", 205, 55, 0},
    {"OrangeRed4", 139, 37, 0},
    {"Orchid", 218, 112, 214},
    {"Orchid1", 255, 131, 250},
    {"Orchid2", 238, 122, 233},
    {"Orchid3", 205, 105, 201},
    {"Orchid4", 139, 71, 137},
    {"PaleGoldenrod", 238, 232, 170},
    {"PaleGreen", 152, 251, 152},
    {"PaleGreen1", 154, 255, 154},
    {"PaleGreen2", 144, 238, 144},
    {"PaleGreen3", 124, 205, 124},
    {"PaleGreen4", 84, 139, 84},
    {"PaleTurquoise", 175, 238, 238},
    {"PaleTurquoise1", 187, 255, 255},
    {"PaleTurquoise2", 174, 238, 238},
    {"PaleTurquoise3", 150, 205, 205},
    {"PaleTurquoise4", 102, 139, 139},
    {"PaleVioletRed", 219, 112, 147},
    {"PaleVioletRed1", 255, 130, 171},
    {"PaleVioletRed2", 238, 121, 159},
    {"PaleVioletRed3", 205, 104, 137},
    {"PaleVioletRed4", 139, 71, 93},
    {"PapayaWhip", 255, 239, 213},
    {"PeachPuff", 255, 218, 185},
    {"PeachPuff1", 255, 218, 185},
    {"PeachPuff2", 238, 203, 173},
    {"PeachPuff3", 205, 175, 149},
    {"PeachPuff4", 139, 119, 101},
    {"Peru", 205, 133, 63},
    {"Pink", 255, 192, 203},
    {"Pink1", 255, 181, 197},
    {"Pink2", 238, 169, 184},
    {"Pink3", 205, 145, 158},
    {"Pink4", 139, 99, 108},
    {"Plum", 221, 160, 221},
    {"Plum1", 255, 187, 255},
    {"Plum2", 238, 174, 238},
    {"Plum3", 205, 150, 205},
    {"Plum4", 139, 102, 139},
    {"PowderBlue", 176, 224, 230},
    {"Purple", 160, 32, 240},
    {"Purple1", 155, 48, 255},
    {"Purple2", 145, 44, 238},
    {"Purple3", 125, 38, 205},
    {"Purple4", 85, 26, 139},
    {"Red", 255, 0, 0},
    {"Red1", 255, 0, 0},
    {"Red2", 238, 0, 0},
    {"Red3", 205, 0, 0},
    {"Red4", 139, 0, 0},
    {"RosyBrown", 188, 143, 143},
    {"RosyBrown1", 255, 193, 193},
    {"RosyBrown2", 238, 180, 180},
    {"RosyBrown3", 205, 155, 155},
    {"RosyBrown4", 139, 105, 105},
    {"RoyalBlue", 65, 105, 225},
    {"RoyalBlue1", 72, 118, 255},
    {"RoyalBlue2", 67, 110, 238},
    {"RoyalBlue3", 58, 95, 205},
    {"RoyalBlue4", 39, 64, 139},
    {"SaddleBrown", 139, 69, 19},
    {"Salmon", 250, 128, 114},
    {"Salmon1", 255, 140, 105},
    {"Salmon2", 238, 130, 98},
    {"Salmon3", 205, 112, 84},
    {"Salmon4", 139, 76, 57},
    {"SandyBrown", 244, 164, 96},
    {"SeaGreen", 46, 139, 87},
    {"SeaGreen1", 84, 255, 159},
    {"SeaGreen2", 78, 238, 148},
    {"SeaGreen3", 67, 205, 128},
    {"SeaGreen4", 46, 139, 87},
    {"Seashell", 255, 245, 238},
    {"Seashell1", 255, 245, 238},
    {"Seashell2", 238, 229, 222},
    {"Seashell3", 205, 197, 191},
    {"Seashell4", 139, 134, 130},
    {"Sienna", 160, 82, 45},
    {"Sienna1", 255, 130, 71},
    {"Sienna2", 238, 121, 66},
    {"Sienna3", 205, 104, 57},
    {"Sienna4", 139, 71, 38},
    {"SkyBlue", 135, 206, 235},
    {"SkyBlue1", 135, 206, 255},
    {"SkyBlue2", 126, 192, 238},
    {"SkyBlue3", 108, 166, 205},
    {"SkyBlue4", 74, 112, 139},
    {"SlateBlue", 106, 90, 205},
    {"SlateBlue1", 131, 111, 255},
    {"SlateBlue2", 122, 103, 238},
    {"SlateBlue3", 105, 89, 205},
    {"SlateBlue4", 71, 60, 139},
    {"SlateGray", 112, 128, 144},
    {"SlateGray1", 198, 226, 255},
    {"SlateGray2", 185, 211, 238},
    {"SlateGray3", 159, 182, 205},
    {"SlateGray4", 108, 123, 139},
    {"Snow", 255, 250, 250},
    {"Snow1", 255, 250, 250},
    {"Snow2", 238, 233, 233},
    {"Snow3", 205, 201, 201},
    {"Snow4", 139, 137, 137},
    {"SpringGreen", 0, 255, 127},
    {"SpringGreen1", 0, 255, 127},
    {"SpringGreen2", 0, 238, 118},
    {"SpringGreen3", 0, 205, 102},
    {"SpringGreen4", 0, 139, 69},
    {"SteelBlue", 70, 130, 180},
    {"SteelBlue1", 99, 184, 255},
    {"SteelBlue2", 92, 172, 238},
    {"SteelBlue3", 79, 148, 205},
    {"SteelBlue4", 54, 100, 139},
    {"Tan", 210, 180, 140},
    {"Tan1", 255, 165, 79},
    {"Tan2", 238, 154, 73},
    {"Tan3", 205, 133, 63},
    {"Tan4", 139, 90, 43},
    {"Thistle", 216, 191, 216},
    {"Thistle1", 255, 225, 255},
    {"Thistle2", 238, 210, 238},
    {"Thistle3", 205, 181, 205},
    {"Thistle4", 139, 123, 139},
    {"Tomato", 255, 99, 71},
    {"Tomato1", 255, 99, 71},
    {"Tomato2", 238, 92, 66},
    {"Tomato3", 205, 79, 57},
    {"Tomato4", 139, 54, 38},
    {"Transparent", 0, 0, 0},
    {"Turquoise", 64, 224, 208},
    {"Turquoise1", 0, 245, 255},
    {"Turquoise2", 0, 229, 238},
    {"Turquoise3", 0, 197, 205},
    {"Turquoise4", 0, 134, 139},
    {"Violet", 238, 130, 238},
    {"VioletRed", 208, 32, 144},
    {"VioletRed1", 255, 62, 150},
    {"VioletRed2", 238, 58, 140},
    {"VioletRed3", 205, 50, 120},
    {"VioletRed4", 139, 34, 82},
    {"Wheat", 245, 222, 179},
    {"Wheat1", 255, 231, 186},
    {"Wheat2", 238, 216, 174},
    {"Wheat3", 205, 186, 150},
    {"Wheat4", 139, 126, 102},
    {"White", 255, 255, 255},
    {"WhiteSmoke", 245, 245, 245},
    {"Yellow", 255, 255, 0},
    {"Yellow1", 255, 255, 0},
    {"Yellow2", 238, 238, 0},
    {"Yellow3", 205, 205, 0},
    {"Yellow4", 139, 139, 0},
    {"YellowGreen", 154, 205, 50},
};

namespace {

// The same number as QB_DEFAULT_PALETTE_SIZE in the header, so the two have to change together.
// The constructor below fills exactly this many entries.
constexpr uint32_t kPaletteSize = 256;

// Components are kept in 8 bits here and widened by set_components only when a QBColor is filled.
struct PaletteEntry {
  uint8_t red, green, blue;
};

// The default palette, indexed 1-256 by scripts: the colour cube of six levels (red
// slowest, blue fastest) without black, ramps of pure red, green, blue and grey, and
// black last.
struct DefaultPalette {
  // Position 0 is script index 1. Positions 0-214 hold the cube, 215-224 red, 225-234 green,
  // 235-244 blue, 245-254 grey and 255 black.
  PaletteEntry entries[kPaletteSize];
  // Clearing the entries first is what lets the constructor be constexpr under language rules
  // before C++20, even though the body then writes every entry.
  constexpr DefaultPalette() : entries() {
    // Levels run from bright to dark, so the first entry is white and the colours darken as the
    // index grows.
    constexpr uint8_t cube[6] = {255, 204, 153, 102, 51, 0};
    // These are multiples of 17 that the cube levels, multiples of 51, leave out, so no ramp
    // colour repeats a cube colour.
    constexpr uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    // One running position is carried through all the steps below, so their order decides which
    // index a script has to use for a colour.
    uint32_t i = 0;
    // Six levels for three components give 216 combinations, and the last is black. The test
    // against 215 drops that one, which makes room for four ramps of ten and a final entry: 215 +
    // 40 + 1 = 256. The position of a cube colour is r * 36 + g * 6 + b, so pure red, with r 0, g
    // 5 and b 5, is at 35 and has script index 36.
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t g = 0; g < 6; ++g)
        for (uint32_t b = 0; b < 6; ++b)
          if (i < 215) entries[i++] = PaletteEntry{cube[r], cube[g], cube[b]};
    // Starts at position 215; each of the four ramps moves the position on by ten.
    for (uint8_t level : ramp) entries[i++] = PaletteEntry{level, 0, 0};
    for (uint8_t level : ramp) entries[i++] = PaletteEntry{0, level, 0};
    for (uint8_t level : ramp) entries[i++] = PaletteEntry{0, 0, level};
    // Grey comes last of the ramps and ends at position 254.
    for (uint8_t level : ramp) entries[i++] = PaletteEntry{level, level, level};
    // The position is 255 here, the last valid one. Another entry added above would push this
    // write past the array, which the compiler rejects because the palette is built as a constant.
    entries[i] = PaletteEntry{0, 0, 0};
  }
};

// Built at compile time, so it can be read during static initialisation without depending on the
// order in which source files are initialised.
constexpr DefaultPalette kPalette;

}  // namespace

// Gives the raw 8-bit components, not the widened ones of a QBColor. The index here counts from 0,
// whereas color_parse takes script indexes from 1 and does its own clamping.
void color_default_palette(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // The index is unsigned, so a negative number passed by a caller arrives as a very large one and
  // gives the last entry, black, rather than the first.
  const PaletteEntry& entry = kPalette.entries[index < kPaletteSize ? index : kPaletteSize - 1];
  red = entry.red;
  green = entry.green;
  blue = entry.blue;
}

namespace {

// 8-bit components widened to 16 bits.
void set_components(QBColor& color, uint32_t red, uint32_t green, uint32_t blue) {
  // Multiplying by 257 copies the byte into both halves of the 16 bits: 255 becomes 65535 and 128
  // (0x80) becomes 0x8080. Shifting right by 8 then gives back the exact byte, which
  // color_colormap_text relies on. The arguments must be 0-255, as the cast cuts off anything
  // higher.
  color.red = static_cast<uint16_t>(red * 257);
  color.green = static_cast<uint16_t>(green * 257);
  color.blue = static_cast<uint16_t>(blue * 257);
  // The pixel value is left as it was; only the components and their flags are set.
  color.flags = QB_COLOR_ALL;
}

// Used for the "r,g,b" form, where a script may write any number: -5 becomes 0 and 300 becomes
// 255. Without it, 256 * 257 = 65792 would wrap to 256 in 16 bits and turn a bright component
// almost black.
uint32_t clamp_component(int32_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint32_t>(value);
}

// Returns 0-15, or -1 for a byte that is no hexadecimal digit, which parse_hex takes as the end of
// the attempt.
int hex_digit(unsigned char c) {
  // Folding comes first because only lower-case letters are tested below.
  c = qb_fold(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "#" and 1 to 4 digits per component; the digits are repeated from the top to fill
// 16 bits (a gives aaaa, ab abab, abc abca).
bool parse_hex(const QBString& text, QBColor& color) {
  // These are the lengths of "#" plus three groups of 1, 2, 3 or 4 digits. The test makes the
  // division below exact and keeps the loops, which read three times that many digits, inside the
  // text.
  if (text.length != 4 && text.length != 7 && text.length != 10 && text.length != 13) return false;
  // For example, "#ff8000" has length 7, so (7 - 1) / 3 = 2 digits belong to each component.
  uint32_t digits = (text.length - 1) / 3;
  uint32_t components[3];
  const char* cursor = text.sptr + 1;
  for (uint32_t& component : components) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < digits; ++i) {
      int digit = hex_digit(static_cast<unsigned char>(*cursor++));
      if (digit < 0) return false;
      // Each digit moves the earlier ones up by four bits. With at most four digits the value
      // stays within 16 bits.
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    // Repeating the digits instead of adding zeros makes the highest value reach full intensity:
    // f, ff and fff all become 0xffff.
    switch (digits) {
      case 1:
        // 0xa * 0x1111 = 0xaaaa.
        value *= 0x1111;
        break;
      case 2:
        // 0xab * 0x101 = 0xabab, the same widening as the factor 257 in set_components, so
        // "#ff8000" and "255,128,0" give equal components.
        value *= 0x101;
        break;
      case 3:
        // 0xabc shifted left gives 0xabc0, and its top digit, 0xabc >> 8 = 0xa, fills the low four
        // bits: 0xabca.
        value = value << 4 | value >> 8;
        break;
      // Four digits already fill the 16 bits.
      default:
        break;
    }
    component = value;
  }
  color.red = static_cast<uint16_t>(components[0]);
  color.green = static_cast<uint16_t>(components[1]);
  color.blue = static_cast<uint16_t>(components[2]);
  color.flags = QB_COLOR_ALL;
  return true;
}

// Orders a table name against the text with its white space left out, both folded.
int compare_name(const char* name, const QBString& text) {
  const unsigned char* entry = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(text.sptr);
  const unsigned char* end = cursor + text.length;
  for (;;) {
    while (cursor < end && qb_isspace(*cursor)) ++cursor;
    // The text is used up. A table name with characters left sorts after it, so "blue" sorts
    // before Blue1; a text that is empty or all white space sorts before every row and matches
    // none.
    if (cursor == end) return *entry == '\0' ? 0 : 1;
    // The table name is a beginning of the text, as Blue is of "blue2", so it sorts first and the
    // search goes on upwards.
    if (*entry == '\0') return -1;
    // The table order has to agree with this comparison of folded bytes; with another folding the
    // search could miss names that are present.
    int difference = qb_fold(*entry) - qb_fold(*cursor);
    if (difference != 0) return difference;
    ++entry;
    ++cursor;
  }
}

// Returns a pointer into the constant table, which must not be freed, or null when no row matches.
const QBColorName* find_name(const QBString& text) {
  uint32_t low = 0;
  // The upper bound is exclusive: the rows still in question are low up to high - 1.
  uint32_t high = QB_COLOR_NAME_COUNT;
  while (low < high) {
    // The first probe is row 276 of 0-552. Every unsuccessful probe removes at least the probed
    // row from the range, so the loop ends.
    uint32_t middle = low + (high - low) / 2;
    int order = compare_name(QBcolornames[middle].name, text);
    if (order == 0) return &QBcolornames[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

// Takes the pointer by reference in order to clear it. color_parse_list frees a cell's name and
// color_parse then frees it again for the same cell, so without the null the same block would be
// released twice.
void free_name(char*& name) {
  engine_delete(name);
  name = nullptr;
}

// Writes a component (0-255) in decimal; returns the characters written.
uint32_t put_component(char* out, uint32_t value) {
  // Three digits are enough because the value is at most 255.
  char digits[3];
  uint32_t count = 0;
  // The body runs once even for 0, so a zero component is written as "0" and not as nothing.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // The digits were collected from the lowest up, so they are copied backwards: 205 is collected
  // as 5, 0, 2. No NUL is added, which lets the caller go straight on with a comma.
  for (uint32_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

// The name must be null or an engine allocation on entry, because it is released before anything
// else. For the same reason the text must not point into that old name. After a numeric colour,
// and after a failure, the name is null.
bool color_parse(const QBString& text, QBColor& color, char*& name) {
  free_name(name);
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  bool ok = false;
  // The number readers work on a separate cursor and length, so the original text is still whole
  // if the name route has to be taken.
  int32_t first = util_strtol(cursor, remaining, ',', ok, false, false);
  if (ok) {
    // A single number that uses up the whole text is a palette index, not a component.
    if (remaining == 0) {
      // Script indexes count from 1: 0 and negative numbers give entry 1, white, and 300 gives
      // entry 256, black. The subtraction below then stays within 0-255.
      int32_t index = first < 1 ? 1 : first;
      if (index > static_cast<int32_t>(kPaletteSize)) index = static_cast<int32_t>(kPaletteSize);
      const PaletteEntry& entry = kPalette.entries[index - 1];
      set_components(color, entry.red, entry.green, entry.blue);
      return true;
    }
    int32_t second = util_strtol(cursor, remaining, ',', ok, false, false);
    if (ok) {
      if (remaining == 0) return false;  // two numbers without a third
      int32_t third = util_strtol(cursor, remaining, ',', ok, false, false);
      // The third number must end the text, so a fourth value makes the whole text invalid instead
      // of being ignored.
      if (!ok || remaining != 0) return false;
      set_components(color, clamp_component(first), clamp_component(second), clamp_component(third));
      return true;
    }
  }
  // Parsing goes into a copy because the name still has to be cloned afterwards. If that
  // allocation fails, the caller's colour has not been touched. The copy also carries the old
  // pixel value through.
  QBColor parsed = color;
  if (!color_parse_name(text, parsed)) return false;
  // The text is kept as the script wrote it, case and white space included, and
  // color_colormap_text later writes it out in place of the numbers.
  name = util_clone_text(text);
  if (name == nullptr) return false;
  color = parsed;
  return true;
}

// Reads no numbers and stores no name, so it serves callers that want only the components.
bool color_parse_name(const QBString& text, QBColor& color) {
  // The length is tested before the first character is read. A text that starts with "#" is never
  // looked up as a name, and white space before the "#" sends it to the name search, where it
  // fails.
  if (text.length != 0 && text.sptr[0] == '#') return parse_hex(text, color);
  const QBColorName* entry = find_name(text);
  if (entry == nullptr) return false;
  set_components(color, entry->red, entry->green, entry->blue);
  return true;
}

// Lines beyond the count are ignored. On failure the cells before the bad line keep their new
// components but lose their names, the bad line's cell has no name either, and the cells after it
// still have their old colours and names.
bool color_parse_list(const QBString& text, QBColor* colors, char** names, uint16_t count) {
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  // An empty text has no lines at all, so all cells are cleared.
  bool lines_left = remaining != 0;
  for (uint16_t i = 0; i < count; ++i) {
    // Done for each cell before the line is looked at, because the cleared cells below never reach
    // color_parse and would otherwise keep a stale name.
    free_name(names[i]);
    if (!lines_left) {
      // Only the flags mark the cell as unset; the old component values stay in place.
      colors[i].flags = 0;
      continue;
    }
    // If the text ends in a line end, the next pass searches zero bytes, finds nothing and sees an
    // empty line, so that cell is cleared like the ones after it.
    const char* end = static_cast<const char*>(memchr(cursor, '\n', remaining));
    uint32_t length = end != nullptr ? static_cast<uint32_t>(end - cursor) : remaining;
    QBString line(cursor, length);
    if (end != nullptr) {
      cursor = end + 1;
      // The line end counts as well: for "red" and a line end, 3 + 1 characters are consumed.
      remaining -= length + 1;
    } else {
      lines_left = false;
    }
    if (length == 0) {
      colors[i].flags = 0;
    } else if (!color_parse(line, colors[i], names[i])) {
      // The name at i needs no freeing, since color_parse leaves it null when it fails.
      for (uint16_t j = 0; j < i; ++j) free_name(names[j]);
      return false;
    }
  }
  return true;
}

// Works in two passes, first measuring and then copying, so one allocation of the exact size is
// enough. The results are assigned only on success.
bool color_names_text(char*& text, uint32_t& length) {
  uint64_t total = 0;
  // The extra one per name is its line end; the last name's place is used for the NUL instead. Two
  // names of three letters would need 8 bytes and give a length of 7.
  for (const QBColorName& entry : QBcolornames) total += strlen(entry.name) + 1;
  char* buffer = static_cast<char*>(engine_malloc(static_cast<size_t>(total)));
  if (buffer == nullptr) return false;
  char* out = buffer;
  for (const QBColorName& entry : QBcolornames) {
    size_t n = strlen(entry.name);
    memcpy(out, entry.name, n);
    out += n;
    *out++ = '\n';
  }
  // The copy position is one past the last line end, so this overwrites it and stays inside the
  // buffer.
  out[-1] = '\0';  // no line end after the last name
  text = buffer;
  length = static_cast<uint32_t>(total - 1);
  return true;
}

// The lines keep cell order and can be read back by color_parse_list. With a count of 0 the result
// is an allocated empty text of length 0, which the caller still has to free.
bool color_colormap_text(const QBColor* colors, const char* const* names, uint16_t count, char*& text,
                         uint32_t& length) {
  // A cell's line is its name or at most "255,255,255", then a line end.
  uint64_t total = 1;
  // 11 is the length of "255,255,255", the longest numeric line. The sum is therefore an upper
  // limit, and shorter numbers leave some bytes at the end unused.
  for (uint16_t i = 0; i < count; ++i) total += (names[i] != nullptr ? strlen(names[i]) : 11) + 1;
  // The sum is kept in 64 bits and tested before the cast, so a very large total cannot wrap into
  // a small allocation.
  if (total > QB_MAX_ALLOCATION) return false;
  char* buffer = static_cast<char*>(engine_malloc(static_cast<size_t>(total)));
  if (buffer == nullptr) return false;
  char* out = buffer;
  for (uint16_t i = 0; i < count; ++i) {
    // The line end goes before every cell but the first, so none follows the last one.
    if (i != 0) *out++ = '\n';
    if (names[i] != nullptr) {
      size_t n = strlen(names[i]);
      memcpy(out, names[i], n);
      out += n;
    } else {
      // The upper byte is the 8-bit component: 0x8080 >> 8 = 128. A finer 16-bit value loses its
      // low byte here, but a colour read from a hexadecimal text has a name and takes the branch
      // above.
      out += put_component(out, colors[i].red >> 8);
      *out++ = ',';
      out += put_component(out, colors[i].green >> 8);
      *out++ = ',';
      out += put_component(out, colors[i].blue >> 8);
    }
  }
  *out = '\0';
  text = buffer;
  // Measured from what was written, not from the upper limit used for the allocation, and without
  // the NUL.
  length = static_cast<uint32_t>(out - buffer);
  return true;
}
