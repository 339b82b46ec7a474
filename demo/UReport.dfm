object FReport: TFReport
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
  PixelsPerInch = 96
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
  object Label4: TLabel
    Left = 8
    Top = 96
    Width = 266
    Height = 13
    Caption = 'It use VelaLabel for frames and vertical center alignment'
  end
  object Label5: TLabel
    Left = 8
    Top = 112
    Width = 317
    Height = 13
    Caption = 'It use VelaDBText for frames (width 0 specially), vertical alignement'
  end
  object Label6: TLabel
    Left = 8
    Top = 128
    Width = 294
    Height = 13
    Caption = '(Top, Center, Bottom and Center), and NewValueOnly property'
  end
  object Label7: TLabel
    Left = 8
    Top = 144
    Width = 207
    Height = 13
    Caption = 'You can see that''s no text printed in a frame'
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
end
