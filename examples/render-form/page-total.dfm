object EmployeeList: TQuickRepVela
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  DataSet = Table1
  Options = [FirstPageHeader, LastPageFooter]
  ReportTitle = 'Employees'
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
    IndexName = 'ByName'
  end
  object PageHeader: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 50
    BandType = rbPageHeader
    object Title: TVelaLabel
      Left = 0
      Top = 4
      Width = 400
      Height = 36
      Alignment = taCenter
      Caption = 'Employees by name'
      Font.Height = -19
      Font.Style = [fsBold]
      Frame.Width = 2
      Frame.DrawTop = True
      Frame.DrawBottom = True
      Frame.DrawLeft = True
      Frame.DrawRight = True
      UseVelaFrame = True
      VAlignment = tvCenter
    end
  end
  object Detail: TQRBand
    Left = 38
    Top = 88
    Width = 718
    Height = 25
    BandType = rbDetail
    object LastName: TVelaDBText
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
    object FirstName: TVelaDBText
      Left = 150
      Top = 2
      Width = 150
      Height = 21
      Frame.DrawTop = True
      Frame.DrawBottom = True
      Frame.DrawRight = True
      DataSet = Table1
      DataField = 'FirstName'
      UseVelaFrame = True
      VAlignment = tvCenter
    end
    object Salary: TVelaDBText
      Left = 300
      Top = 2
      Width = 110
      Height = 21
      Alignment = taRightJustify
      Frame.DrawTop = True
      Frame.DrawBottom = True
      Frame.DrawRight = True
      DataSet = Table1
      DataField = 'Salary'
      UseVelaFrame = True
      VAlignment = tvCenter
    end
  end
  object PageFooter: TQRBand
    Left = 38
    Top = 113
    Width = 718
    Height = 30
    BandType = rbPageFooter
    object PageNumber: TVelaSysPage
      Left = 518
      Top = 6
      Width = 200
      Height = 20
      Alignment = taRightJustify
      Caption = 'Page : (Page) / (Pages)'
    end
  end
end
