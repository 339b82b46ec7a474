object VelaReport: TQuickRepVela
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  DataSet = Table1
  Options = [FirstPageHeader, LastPageFooter]
  ReportTitle = 'Page totals'
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
    IndexName = 'ByName'
  end
  object Detail: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 25
    BandType = rbDetail
    object VelaDBText1: TVelaDBText
      Left = 0
      Top = 2
      Width = 150
      Height = 21
      Frame.DrawTop = True
      Frame.DrawBottom = True
      Frame.DrawLeft = True
      Frame.DrawRight = True
      DataSet = Table1
      DataField = 'LastName'
      UseVelaFrame = True
      VAlignment = tvCenter
      NewValueOnly = True
    end
  end
  object PageFooter: TQRBand
    Left = 38
    Top = 63
    Width = 718
    Height = 30
    BandType = rbPageFooter
    object VelaSysPage1: TVelaSysPage
      Left = 518
      Top = 6
      Width = 200
      Height = 20
      Alignment = taRightJustify
      Caption = 'Page : (Page) / (Pages)'
    end
  end
end
