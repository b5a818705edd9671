#include "lang/form_updater_layout.h"

// At the client height of 60 the details log (top 60) lies just below the visible area:
// the window starts folded. Non-ASCII letters are written as #NNN so that the text does not
// depend on the source file's encoding.
const std::string_view kFormUpdaterLayout = R"(object FormUpdater: TFormUpdater
  Left = 379
  Top = 348
  BorderStyle = bsToolWindow
  Caption = 'Mise '#224' jour....'
  ClientHeight = 60
  ClientWidth = 352
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PopupMode = pmExplicit
  Position = poScreenCenter
  OnActivate = FormActivate
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object LabelBottom: TLabel
    Left = 9
    Top = 10
    Width = 4
    Height = 13
    Caption = ''''''
  end
  object ButtonDetails: TButton
    Left = 4
    Top = 32
    Width = 73
    Height = 25
    Caption = '>> D'#233'tails'
    TabOrder = 0
    OnClick = ButtonDetailsClick
  end
  object MemoLog: TMemo
    Left = 4
    Top = 60
    Width = 345
    Height = 149
    ScrollBars = ssBoth
    TabOrder = 1
  end
end
)";
