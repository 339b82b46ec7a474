object FStartMain: TFStartMain
  Left = 100
  Top = 100
  Width = 200
  Height = 120
  Caption = 'Start-up test'
  OnShow = FormShow
  PixelsPerInch = 96
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 13
    Caption = 'The main window'
  end
end
