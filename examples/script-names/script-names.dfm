object ScriptNames: TQuickRep
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  Font.Height = -16
  Font.Name = 'Arial'
  ReportTitle = 'Names in every script'
  object Title: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 446
    BandType = rbTitle
    object TitleLabel: TQRLabel
      Left = 0
      Top = 4
      Width = 718
      Height = 32
      Alignment = taCenter
      Caption = 'Names in every script'
      Font.Height = -24
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object ScriptHead: TQRLabel
      Left = 0
      Top = 48
      Width = 150
      Height = 22
      Caption = 'Script'
      Font.Height = -16
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object NameHead: TQRLabel
      Left = 160
      Top = 48
      Width = 260
      Height = 22
      Caption = 'Name'
      Font.Height = -16
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object RightHead: TQRLabel
      Left = 430
      Top = 48
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'Last name, right-aligned'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object Script1: TQRLabel
      Left = 0
      Top = 84
      Width = 150
      Height = 22
      Caption = 'Latin'
    end
    object Name1: TQRLabel
      Left = 160
      Top = 84
      Width = 260
      Height = 22
      Caption = 'Zoë Łódź Ñúñez'
    end
    object Last1: TQRLabel
      Left = 430
      Top = 84
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'Ñúñez'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script2: TQRLabel
      Left = 0
      Top = 116
      Width = 150
      Height = 22
      Caption = 'Greek'
    end
    object Name2: TQRLabel
      Left = 160
      Top = 116
      Width = 260
      Height = 22
      Caption = 'Σωκράτης Παπαδόπουλος'
    end
    object Last2: TQRLabel
      Left = 430
      Top = 116
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'Παπαδόπουλος'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script3: TQRLabel
      Left = 0
      Top = 148
      Width = 150
      Height = 22
      Caption = 'Cyrillic'
    end
    object Name3: TQRLabel
      Left = 160
      Top = 148
      Width = 260
      Height = 22
      Caption = 'Анна Достоевская'
    end
    object Last3: TQRLabel
      Left = 430
      Top = 148
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'Достоевская'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script4: TQRLabel
      Left = 0
      Top = 180
      Width = 150
      Height = 22
      Caption = 'Hebrew'
    end
    object Name4: TQRLabel
      Left = 160
      Top = 180
      Width = 260
      Height = 22
      Caption = 'דוד לוי'
    end
    object Last4: TQRLabel
      Left = 430
      Top = 180
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'לוי'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script5: TQRLabel
      Left = 0
      Top = 212
      Width = 150
      Height = 22
      Caption = 'Hebrew, pointed'
    end
    object Name5: TQRLabel
      Left = 160
      Top = 212
      Width = 260
      Height = 22
      Caption = 'שָׁלוֹם כֹּהֵן'
    end
    object Last5: TQRLabel
      Left = 430
      Top = 212
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'כֹּהֵן'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script6: TQRLabel
      Left = 0
      Top = 244
      Width = 150
      Height = 22
      Caption = 'Arabic'
    end
    object Name6: TQRLabel
      Left = 160
      Top = 244
      Width = 260
      Height = 22
      Caption = 'محمد عبد الله'
    end
    object Last6: TQRLabel
      Left = 430
      Top = 244
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'عبد الله'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script7: TQRLabel
      Left = 0
      Top = 276
      Width = 150
      Height = 22
      Caption = 'Persian'
    end
    object Name7: TQRLabel
      Left = 160
      Top = 276
      Width = 260
      Height = 22
      Caption = 'مریم میرزاخانی'
    end
    object Last7: TQRLabel
      Left = 430
      Top = 276
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = 'میرزاخانی'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script8: TQRLabel
      Left = 0
      Top = 308
      Width = 150
      Height = 22
      Caption = 'Chinese'
    end
    object Name8: TQRLabel
      Left = 160
      Top = 308
      Width = 260
      Height = 22
      Caption = '李小龍'
    end
    object Last8: TQRLabel
      Left = 430
      Top = 308
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = '李'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script9: TQRLabel
      Left = 0
      Top = 340
      Width = 150
      Height = 22
      Caption = 'Japanese'
    end
    object Name9: TQRLabel
      Left = 160
      Top = 340
      Width = 260
      Height = 22
      Caption = '山田さくら'
    end
    object Last9: TQRLabel
      Left = 430
      Top = 340
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = '山田'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script10: TQRLabel
      Left = 0
      Top = 372
      Width = 150
      Height = 22
      Caption = 'Korean'
    end
    object Name10: TQRLabel
      Left = 160
      Top = 372
      Width = 260
      Height = 22
      Caption = '김민준'
    end
    object Last10: TQRLabel
      Left = 430
      Top = 372
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = '김'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
    object Script11: TQRLabel
      Left = 0
      Top = 404
      Width = 150
      Height = 22
      Caption = 'Emoji'
    end
    object Name11: TQRLabel
      Left = 160
      Top = 404
      Width = 260
      Height = 22
      Caption = '😀 🚀 🦀 ☺ ✅'
    end
    object Last11: TQRLabel
      Left = 430
      Top = 404
      Width = 288
      Height = 22
      Alignment = taRightJustify
      Caption = '🦀 ☺ ✅'
      Font.Height = -16
      Font.Name = 'Times New Roman'
      ParentFont = False
    end
  end
end
