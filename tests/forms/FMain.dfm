object FMain: TFMain
  Left = 246
  Top = 154
  Width = 356
  Height = 252
  Caption = 'Vela Components Test program'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  Scaled = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 275
    Height = 22
    Caption = 'Vela Components Test program'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -19
    Font.Name = 'Arial'
    Font.Style = []
    ParentFont = False
  end
  object Label2: TLabel
    Left = 8
    Top = 40
    Width = 303
    Height = 13
    Caption = 'This program show the result of reporting with Vela components.'
  end
  object Label3: TLabel
    Left = 8
    Top = 80
    Width = 199
    Height = 13
    Caption = 'It use VelaSysPage to print "Page : 1 / 2"'
  end
  object Button1: TButton
    Left = 128
    Top = 192
    Width = 75
    Height = 25
    Caption = 'Preview'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 216
    Top = 192
    Width = 75
    Height = 25
    Caption = 'Fail'
    TabOrder = 2
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 8
    Top = 192
    Width = 75
    Height = 25
    Caption = '&Report'
    TabOrder = 1
    OnClick = Button3Click
  end
  object QR: TQuickRep
    Left = 6
    Top = 41
    Width = 794
    Height = 1123
    ReportTitle = 'Test report'
    object TitleBand1: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 40
      BandType = rbTitle
      object QRLabel1: TQRLabel
        Left = 8
        Top = 8
        Width = 200
        Height = 17
        Caption = 'Page one'
      end
    end
    object SummaryBand1: TQRBand
      Left = 38
      Top = 78
      Width = 718
      Height = 40
      BandType = rbSummary
      ForceNewPage = True
      object QRLabel2: TQRLabel
        Left = 8
        Top = 8
        Width = 200
        Height = 17
        Caption = 'Page two'
      end
    end
  end
end
