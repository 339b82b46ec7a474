object StaffBySalary: TQuickRep
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  DataSet = Query1
  Options = [FirstPageHeader, LastPageFooter]
  ReportTitle = 'Staff by salary'
  object Query1: TQuery
    DatabaseName = 'Staff'
    SQL = (
      'SELECT "LastName", "FirstName", "Salary" FROM "EMPLOYEE"'
      'WHERE "Salary" >= :least -- the lowest salary shown'
      'ORDER BY "LastName", "FirstName", "EmpNo"')
    Params = <
      item
        Name = 'least'
        DataType = ftCurrency
        Value = '0'
      end>
    Active = True
  end
  object PageHeader: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 30
    BandType = rbPageHeader
    object Title: TQRLabel
      Left = 0
      Top = 0
      Width = 300
      Height = 24
      Caption = 'Staff by salary'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
  end
  object Detail: TQRBand
    Left = 38
    Top = 68
    Width = 718
    Height = 19
    BandType = rbDetail
    object LastName: TQRDBText
      Left = 0
      Top = 1
      Width = 200
      Height = 17
      DataSet = Query1
      DataField = 'LastName'
    end
    object FirstName: TQRDBText
      Left = 220
      Top = 1
      Width = 200
      Height = 17
      DataSet = Query1
      DataField = 'FirstName'
    end
    object Salary: TQRDBText
      Left = 560
      Top = 1
      Width = 158
      Height = 17
      Alignment = taRightJustify
      DataSet = Query1
      DataField = 'Salary'
    end
  end
end
