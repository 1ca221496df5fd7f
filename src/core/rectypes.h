#pragma once

/// Record types of an item (`Dvc.RecTp`).
inline constexpr int rtRcpt = 1;   ///< client receipt "Квитанция"
inline constexpr int rtCard = 2;   ///< item card "Карточка изделия"
inline constexpr int rtPrtIn = 3;  ///< batch receipt "Оприходование партии"
inline constexpr int rtPrtOut = 4; ///< write-off from a batch "Списание из партии"
