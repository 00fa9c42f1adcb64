// Chart text fonts and part styles.
#pragma once

#include <cstdint>

#include "core/errcode.h"

ErrCode ChartTextFontsEnsure(uint8_t* chart);
ErrCode ChartStyleBlockEnsure(uint8_t* chart);
ErrCode ChartTextFontSet(uint8_t* chart, int element, uint16_t font);
ErrCode ChartTextGroupApply(int base, int rule);
int ChartPartTextElement(int part, int index);
// The number of style bytes of a part (0 when it has none) and their offset.
int ChartPartStyleOffset(int part, int axis, int* offset);
// 1 when the part exists and its bytes were copied into the 10-byte buffer.
int ChartPartStyleGet(int part, int index, uint8_t* buffer10);
int ChartPartStyleQuery(int part, int index, int position, uint8_t* buffer10);
ErrCode ChartPartStyleSet(int part, int index, const uint8_t* mask10, const uint8_t* value10);
