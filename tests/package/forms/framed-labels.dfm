object Sample: TSampleForm
  object QR: TQuickRepVela
    Left = 0
    Top = 0
    Width = 794
    Height = 1123
    ReportTitle = 'Framed labels'
    object TitleBand1: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 300
      BandType = rbTitle
      object Width0Top: TVelaLabel
        Left = 8
        Top = 8
        Width = 161
        Height = 61
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Frame.Width = 0
        Caption = 'width 0, top'
        Transparent = True
        UseVelaFrame = True
      end
      object Width1Center: TVelaLabel
        Left = 184
        Top = 8
        Width = 161
        Height = 61
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Caption = 'width 1, centre'
        Transparent = True
        UseVelaFrame = True
        VAlignment = tvCenter
      end
      object Width2Bottom: TVelaLabel
        Left = 360
        Top = 8
        Width = 161
        Height = 61
        Color = clYellow
        Frame.Color = clNavy
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Frame.Width = 2
        Caption = 'width 2, bottom, opaque'
        UseVelaFrame = True
        VAlignment = tvBottom
      end
      object LeftOnly: TVelaLabel
        Left = 536
        Top = 8
        Width = 161
        Height = 61
        Frame.DrawLeft = True
        Frame.Width = 4
        Caption = 'left side 4'
        Transparent = True
        UseVelaFrame = True
        VAlignment = tvCenter
      end
      object Plain: TQRLabel
        Left = 8
        Top = 96
        Width = 161
        Height = 61
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Frame.Width = 2
        Caption = 'library label, width 2'
        Transparent = True
      end
      object Dotted: TVelaLabel
        Left = 184
        Top = 96
        Width = 161
        Height = 61
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Frame.Style = psDot
        Frame.Width = 0
        Caption = 'dotted hairline, centre'
        Transparent = True
        UseVelaFrame = True
        VAlignment = tvCenter
      end
      object TwoLines: TVelaLabel
        Left = 360
        Top = 96
        Width = 161
        Height = 61
        Frame.DrawTop = True
        Frame.DrawBottom = True
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Caption = 'a caption that wraps onto two lines'
        Transparent = True
        UseVelaFrame = True
        VAlignment = tvBottom
      end
    end
  end
end
