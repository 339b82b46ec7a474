object Sample: TSampleForm
  object QR: TQuickRepVela
    Left = 0
    Top = 0
    Width = 794
    Height = 1123
    DataSet = Table1
    ReportTitle = 'Framed data'
    object DetailBand1: TQRBand
      Left = 38
      Top = 38
      Width = 718
      Height = 33
      BandType = rbDetail
      object LastName: TVelaExpr
        Left = 8
        Top = 0
        Width = 145
        Height = 33
        Frame.DrawLeft = True
        Frame.DrawRight = True
        Frame.DrawBottom = True
        Expression = 'UPPER(LastName)'
        Transparent = True
        UseVelaFrame = True
        NewValueOnly = True
        VAlignment = tvCenter
      end
      object Salary: TVelaDBText
        Left = 152
        Top = 0
        Width = 121
        Height = 33
        Alignment = taRightJustify
        Frame.DrawRight = True
        Frame.DrawBottom = True
        DataSet = Table1
        DataField = 'Salary'
        Transparent = True
        UseVelaFrame = True
        NewValueOnly = True
        VAlignment = tvCenter
      end
      object Yearly: TVelaExpr
        Left = 272
        Top = 0
        Width = 145
        Height = 33
        Alignment = taRightJustify
        Frame.DrawRight = True
        Frame.DrawBottom = True
        Frame.Width = 0
        Expression = 'Salary * 12'
        Mask = '#,##0.00'
        Transparent = True
        UseVelaFrame = True
        NewValueOnly = True
        VAlignment = tvBottom
      end
      object Phone: TVelaDBText
        Left = 416
        Top = 0
        Width = 81
        Height = 33
        Color = clSilver
        Frame.DrawRight = True
        Frame.DrawBottom = True
        Frame.Width = 2
        DataSet = Table1
        DataField = 'PhoneExt'
        UseVelaFrame = True
        NewValueOnly = True
        VAlignment = tvCenter
      end
    end
  end
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
    IndexName = 'ByName'
    Active = True
  end
end
